/*
 * Holds two question loops that repeat until there is a usable answer: one waits for the disk with
 * a further installation, the other finds or creates a system file. The screens come from the
 * Questions object or from callbacks, so only the order of the questions is decided here.
 */
#include "script/question_steps.h"

#include "dos/files.h"
#include "script/catalogue.h"
#include "script/next_installation.h"
#include "script/questions.h"

namespace wf {

const std::string& system_file_name(int kind) {
    static const std::string config = "Config.sys";
    static const std::string autoexec = "Autoexec.bat";
    return kind == kSystemFileConfig ? config : autoexec;
}

// Prompts before the first search, and passing false lets the disk now in use count as well.
void wait_for_next_module_disk(Questions& questions, const std::string& program_path) {
    questions.prompt_insert_disk(message_text(kMsgNextModuleDisk));
    while (!find_next_installation_disk(program_path, false)) {
        questions.show_wrong_disk();
        questions.prompt_insert_disk(message_text(kMsgNextModuleDisk));
    }
}

int locate_system_file(int kind, std::string& path_to_use,
                       const std::function<std::optional<std::string>()>& name_directory,
                       const std::function<bool(const std::string& directory,
                                                bool directory_exists)>& offer_creation) {
    for (;;) {
        const std::optional<std::string> answer = name_directory();
        if (!answer) return 0;
        std::string directory = *answer;
        // An empty answer becomes a single backslash, the root directory.
        if (directory.empty() || directory.back() != '\\') directory += '\\';
        const std::string file_path = directory + system_file_name(kind);
        // Creation is offered only when the file is missing; a refusal or a failed creation asks
        // for the directory again.
        if (file_exists(file_path) || (offer_creation(directory, dir_exists(directory) != 0) &&
                                       create_empty_file(file_path))) {
            path_to_use = file_path;
            return 1;
        }
    }
}

}  // namespace wf
