#include "ui/fatal_window.h"

#include "script/catalogue.h"
#include "script/fatal_error.h"
#include "ui/screens.h"
#include "ui/window.h"

namespace wf {

namespace {

// Outer bounds before centring: 12 rows by 63 columns, an interior of 10 by 61.
constexpr int kTop = 7, kLeft = 8, kBottom = 18, kRight = 70;

}  // namespace

bool draw_fatal_error_window(const FatalError& error, const std::string& system_error) {
    const FatalErrorLines lines = fatal_error_lines(error, system_error);
    const uint8_t alert = color_scheme.alert_color;
    if (open_window_centered(kCenterBoth, kTop, kLeft, kBottom, kRight, kBorderSingle, alert,
                             alert) < 0)
        return false;
    if (!lines.second.empty()) print_centered(3, alert, lines.second);
    set_window_shadow(true, color_scheme.shadow_color);
    print_centered(0, alert, message_text(kMsgFatalHeading));
    print_centered(2, alert, lines.first);
    move_cursor(5, 0);
    print_wrapped(message_text(kMsgOnError));
    print_centered(9, alert, message_text(kMsgPressKeyTerminate));
    return true;
}

}  // namespace wf
