// The events as text, for the front ends without a screen (plain, unattended): the transfer's
// title and the lines its log window would hold, written as they come; the other events show
// nothing there.
#pragma once

#include <string>

#include "script/events.h"

namespace wf {

template <class Base>
class TextEvents : public IgnoringEvents<Base> {
  public:
    void transfer_began(const std::string&, const std::string& title) override {
        announce_transfer(title);
    }
    void file_transferred(TransferAction, const std::string&, const std::string&,
                          const std::string& line) override {
        write_transfer_text(line + "\n");
    }
    void copy_failed(int, const std::string&, const std::string&,
                     const std::string& line) override {
        write_transfer_text(line + "\n");
    }
    void archive_began(const std::string&, const std::string& line) override {
        write_transfer_text("\n" + line + "\n");
    }
    void engine_text(const std::string& text, const std::string&) override {
        write_transfer_text(text);
    }

  protected:
    virtual void announce_transfer(const std::string& title) = 0;
    virtual void write_transfer_text(const std::string& text) = 0;
};

}  // namespace wf
