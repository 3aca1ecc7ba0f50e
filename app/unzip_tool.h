// wrenfold-unzip's extension of the engine: the members chosen by name or pattern, the
// listing, the library methods and the password, and the listing's table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/unzip_options.h"
#include "app/unzip_terminal.h"
#include "unzip/tool_extension.h"

namespace wf {

class UnzipExtension : public ToolExtension {
  public:
    UnzipExtension(const UnzipOptions& options, TerminalOutput& output);

    bool selected(const std::string& name) override;
    void list(const ListedMember& member) override;
    bool decodes(uint16_t method) const override;
    void decode(ExtractionState& state) override;
    std::string password(const std::string& name) override;

    // The MEMBER patterns that matched no member.
    std::vector<std::string> unmatched() const;
    const std::vector<ListedMember>& listed() const { return listed_; }

  private:
    const UnzipOptions& options_;
    TerminalOutput& output_;
    std::vector<bool> matched_;
    std::vector<ListedMember> listed_;
};

// The listing of `members` as a table with a total line (more columns when `verbose`);
// `title` (the archive's name) opens it.
std::string listing_text(const std::string& title, const std::vector<ListedMember>& members,
                         bool verbose);

}  // namespace wf
