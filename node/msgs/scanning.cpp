// Scanning messages: the headers one after the other, each with the question
// whether to mark it for marked reading.
#include <array>
#include <cstdio>
#include <string>

#include "formats/text.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/message_base.h"
#include "node/msgs/msg_input.h"
#include "node/msgs/msg_text.h"
#include "node/msgs/reading.h"

namespace qv {

namespace {

constexpr int64_t kPauseMs = 1000;
constexpr size_t kScanRefused = kMarkedMax - 1;  // marked entries at which a scan will not start

// The 1-based, inclusive columns of the buttons in the mouse form of the scan question, in the
// order of kScanLetters. "Scan:  " fills columns 1 to 7, so "[ New ]" lies in 8 to 14. A change to
// the wording must be carried over here.
constexpr std::array<ClickColumns, 4> kScanButtons = {{{8, 14}, {18, 28}, {32, 42}, {46, 53}}};
constexpr std::string_view kScanLetters = "NFRQ";
constexpr ClickColumns kMarkQuit[] = {{44, 51}};

void limit_reached(MsgSession& n) {
    error_text(n, "\r\n500 message limit");
    wait_ms(n, kPauseMs);
}

// Where the scan starts and which way it goes; false when the caller quits.
bool scan_start(MsgSession& n, int& start, int& direction) {
    MessageBase& mb = n.msgs;
    while (test_cd(n)) {
        out_color_str(n, n.call.prompt_color,
                      n.call.mouse_mode ? "\r\nScan:  [ New ]   [ Forward ]   [ Reverse ]   [ Quit ]"
                                        : "\r\nScan: (N)ew (F)orward (R)everse (Q)uit ?");
        dumpRbuf(n);
        const int k = prompt_key(n, kScanButtons, kScanLetters);
        switch (k) {
        case kKeyLost:
        case kEnter:
        case 'Q': return false;
        case 'N': {
            // Message numbers are 0-based: with 10 messages and 6 as the highest read, the scan
            // starts at 7; with 9 as the highest, next is 10, no message has that number, and the
            // question is asked again.
            const int next = high_read(n, mb.cur_area) + 1;
            if (next >= mb.msg_count) {
                char text[96];
                std::snprintf(text, sizeof text, "\r\nNo new messages in %s.",
                              std::string(area_title(current_area(n))).c_str());
                error_text(n, text);
                continue;
            }
            mb.show_deleted = false;
            start = next;
            direction = kForward;
            return true;
        }
        case 'F':
        case 'R':
            direction = k == 'F' ? kForward : kReverse;
            start = start_question(n, direction, "scan");
            if (start >= 0) return true;
            // A negative start is also what remains when the line drops during the question, so
            // the connection is looked at before the number is called invalid.
            if (!n.call.connected) return false;
            error_text(n, " Invalid message number\r\n");
            continue;
        default: continue;
        }
    }
    return false;
}

// The answer to the mark question: 'Y', 'M', 'N' or 'Q'.
int mark_answer(MsgSession& n) {
    const int k = get_key(n);
    // A lost line counts as Quit, so the scan ends and nothing is marked.
    if (k == kKeyLost || !n.call.connected) return 'Q';
    if (k == kKeyMouse) {
        if (!n.call.mouse_mode) {
            n.term.mouse_clicked = 0;
            return 'N';
        }
        const int button = read_mouse_report(n);
        // Quit is tested before the button, so a right click on "[ Quit ]" leaves the scan instead
        // of marking the message.
        if (choice_click(n, kMarkQuit, "Q") == 'Q') return 'Q';
        return button == 2 ? 'Y' : 'N';
    }
    // M is accepted although the prompt does not name it, and marks just as Y does. Enter and
    // other keys become N.
    const int u = upper(k);
    return u == 'Y' || u == 'M' || u == 'Q' ? u : 'N';
}

}  // namespace

void scan_messages(MsgSession& n) {
    MessageBase& mb = n.msgs;
    if (mb.msg_count == 0) {
        no_messages(n);
        return;
    }
    if (!mb.marked_usable) return;
    if (mb.marked.size() >= kScanRefused) {
        limit_reached(n);
        return;
    }
    int start = 0, direction = kForward;
    if (!scan_start(n, start, direction)) return;
    mb.cur_msg = start;
    cls(n);
    while (test_cd(n)) {
        // find_visible may move cur_msg past messages that are not shown, so what is marked below
        // is the message on the screen, not necessarily the one the loop stepped to.
        if (!find_visible(n, direction, false)) return;
        out_color_str(n, n.board().colors[color_read_prompt],
                      n.call.mouse_mode ? "Mark this message  (Right)=yes  (Left)=no  [ Quit ]?"
                                        : "Mark this message, (Y/N/Quit) (Enter)=no? ");
        const int answer = mark_answer(n);
        if (answer == 'Q') return;
        if (answer != 'N') {
            // The list never grows past its 500 entries: a full list ends the scan.
            if (mb.marked.size() >= static_cast<size_t>(kMarkedMax)) {
                limit_reached(n);
                return;
            }
            mb.marked.push_back(
                {mb.cur_msg, static_cast<uint16_t>(mb.cur_area), 0});
        }
        out_char(n, answer);
        out_str(n, "\r\n\n");
        // Tested before the step, so cur_msg stays within 0 to msg_count - 1: going forward
        // through 10 messages, the scan ends at 9. The step itself is needed because find_visible
        // begins at the current message and would show the same one again.
        const bool at_end = direction == kForward ? mb.cur_msg >= mb.msg_count - 1 : mb.cur_msg <= 0;
        if (at_end) return;
        mb.cur_msg += direction == kForward ? 1 : -1;
    }
}

}  // namespace qv
