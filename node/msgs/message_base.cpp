// Opening and closing the message base, selecting an area, reading its
// entries and the text lines of a message, and writing an entry's flags back.
#include "node/msgs/message_base.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/record_io.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/maint_locks.h"
#include "node/msgs/message_files.h"

namespace qv {

namespace {

constexpr int64_t kInitFailPauseMs = 2000;
constexpr int kErrFree = 3;     // ERROR.LOG: the text says it all
constexpr int kErrOpen = 4;     // "opening file - "
constexpr int kErrWrite = 5;    // "writing file - "
constexpr int kErrMemory = 6;   // "allocating memory for - "

MessageState& board_state(MsgSession& n) {
    return n.call.on_main_board ? n.call.user.msg_state : n.call.sub_user.msg_state;
}

bool may_enter(const MsgSession& n, const MessageArea& a) {
    return n.call.user.security_level >= a.min_security;
}

// The area made current on opening: the first one selected for new-scan that
// the caller may enter, else the first he may enter; -1 when there is none.
int first_area(const MsgSession& n) {
    const MessageBase& mb = n.msgs;
    const int count = static_cast<int>(mb.areas.size());
    for (int i = 0; i < count; ++i)
        if (area_bit(mb.state.scan_bits, i) && may_enter(n, mb.areas[i])) return i;
    for (int i = 0; i < count; ++i)
        if (may_enter(n, mb.areas[i])) return i;
    return -1;
}

bool load_areas(MsgSession& n) {
    const std::string dos = ctrl_dos_path(n);
    plat::File f;
    if (plat::open_file(f, n.paths.resolve(dos), plat::Access::read, plat::Share::deny_none) !=
        plat::IoErr::ok) {
        errlog(n, kErrFree, "Message data init. SysOp has been notified");
        wait_ms(n, kInitFailPauseMs);
        return false;
    }
    // Area numbers are 16 bits wide in the marked list.
    if (!read_records(f, n.msgs.areas, kMaxMessages)) {
        errlog(n, kErrMemory, dos);
        return false;
    }
    return true;
}

void set_up_marked(MsgSession& n) {
    MessageBase& mb = n.msgs;
    mb.marked.clear();
    mb.marked_usable = true;
    try {
        mb.marked.reserve(kMarkedMax);
    } catch (const std::bad_alloc&) {
        errlog(n, kErrMemory, "Marked Msgs");
        mb.marked_usable = false;
    }
}

}  // namespace

bool message_base_open(const MsgSession& n) { return n.msgs.open; }

const MessageArea& current_area(const MsgSession& n) { return n.msgs.areas[n.msgs.cur_area]; }

std::string_view area_title(const MessageArea& a) { return slot_text(a.title); }

bool area_bit(const uint8_t (&bits)[25], int area) {
    return area >= 0 && area < kStateAreas && (bits[area / 8] >> (area % 8)) & 1;
}

void set_area_bit(uint8_t (&bits)[25], int area, bool on) {
    if (area < 0 || area >= kStateAreas) return;
    const auto mask = static_cast<uint8_t>(1u << (area % 8));
    bits[area / 8] = static_cast<uint8_t>(on ? bits[area / 8] | mask : bits[area / 8] & ~mask);
}

int high_read(const MsgSession& n, int area) {
    const MessageBase& mb = n.msgs;
    if (area < 0) return 0;
    if (area < kStateAreas) return mb.state.high_read[area];
    const size_t beyond = static_cast<size_t>(area - kStateAreas);
    return beyond < mb.high_beyond.size() ? mb.high_beyond[beyond] : 0;
}

void note_read(MsgSession& n, int area, int msg) {
    MessageBase& mb = n.msgs;
    if (!mb.track_high || area < 0 || msg < 0 || msg > kMaxMessages) return;
    const auto m = static_cast<uint16_t>(msg);
    if (area < kStateAreas) {
        if (mb.state.high_read[area] < m) mb.state.high_read[area] = m;
        return;
    }
    const size_t beyond = static_cast<size_t>(area - kStateAreas);
    if (beyond < mb.high_beyond.size() && mb.high_beyond[beyond] < m) mb.high_beyond[beyond] = m;
}

bool open_message_base(MsgSession& n) {
    MessageBase& mb = n.msgs;
    if (message_base_open(n)) close_message_base(n);
    mb.cur_area = -1;
    mb.msg_count = mb.cur_msg = 0;
    if (!lock_message_base(n)) return false;
    if (!load_areas(n)) {
        mb.areas.clear();
        unlock_message_base(n);
        return false;
    }
    n.msgs.open = true;
    const int16_t lines = n.board().max_msg_lines;
    mb.max_lines = lines > 0 ? lines : kDefaultMsgLines;
    set_up_marked(n);
    mb.state = board_state(n);
    mb.high_beyond.assign(mb.areas.size() > kStateAreas ? mb.areas.size() - kStateAreas : 0, 0);
    mb.show_deleted = mb.has_thread = mb.marked_reading = false;
    mb.track_high = true;
    mb.draft = Draft{};
    const bool selected = select_area(n, first_area(n));
    open_text(n);
    // A base without an area the caller may use is not left half open.
    if (!selected) {
        close_message_base(n);
        return false;
    }
    return true;
}

void close_message_base(MsgSession& n) {
    if (!message_base_open(n)) return;
    MessageBase& mb = n.msgs;
    n.msgs.open = false;
    mb.areas.clear();
    mb.marked.clear();
    mb.high_beyond.clear();
    board_state(n) = mb.state;
    mb.text.close();
    mb.index.close();
    mb.cur_area = -1;
    mb.msg_count = mb.cur_msg = 0;
    mb.draft = Draft{};
    n.term.cur_msg_area_name.clear();
    unlock_message_base(n);
}

bool select_area(MsgSession& n, int area) {
    MessageBase& mb = n.msgs;
    if (area < 0 || area >= static_cast<int>(mb.areas.size())) return false;
    mb.index.close();
    mb.cur_area = area;
    mb.msg_count = mb.cur_msg = 0;
    n.term.cur_msg_area_name = std::string(area_title(mb.areas[area]));
    const std::string dos = index_dos_path(n, area);
    if (open_for_reading(n, mb.index, dos) != plat::IoErr::ok) {
        errlog(n, kErrOpen, dos);
        return false;
    }
    const int64_t count = record_count(mb.index, sizeof(MessageIndexEntry));
    // The true count, also of an index longer than 16-bit numbers reach
    // (written elsewhere): its messages can all be read, and none added.
    mb.msg_count = static_cast<int>(std::clamp<int64_t>(count, 0, INT32_MAX));
    return true;
}

bool open_text(MsgSession& n) {
    const std::string dos = text_dos_path(n);
    if (open_for_reading(n, n.msgs.text, dos) == plat::IoErr::ok) return true;
    errlog(n, kErrOpen, dos);
    return false;
}

namespace {

// A thread link is followed only when its target points back: the target of
// thread_next must have this message as its thread_prev, and that of
// thread_prev this one as its thread_next.  A link that does not (left by a
// node that died between the two writes of a reply, or by an older save that
// linked before it appended) is dropped from the entry as read, so that no
// message of another thread is grafted onto this one.  Message 1 cannot be a
// link's target (0 means none), so a link to it is taken as it stands.
uint16_t checked_link(MsgSession& n, int k, uint16_t link, bool next) {
    if (link == 0) return 0;
    if (next ? link <= k : link >= k) return 0;
    if (link >= n.msgs.msg_count) return 0;
    MessageIndexEntry t{};
    if (read_bytes_at(n.msgs.index, static_cast<int64_t>(link) * kEntrySize, &t, sizeof t) !=
        static_cast<long>(sizeof t))
        return 0;
    const int back = next ? t.thread_prev : t.thread_next;
    return back == k ? link : 0;
}

}  // namespace

bool read_entry(MsgSession& n, int k) {
    MessageBase& mb = n.msgs;
    if (k < 0 || k >= mb.msg_count || !mb.index.is_open()) return false;
    const int64_t at = static_cast<int64_t>(k) * kEntrySize;
    if (mb.index.tell() != at && mb.index.seek(at) != plat::IoErr::ok) return false;
    MessageIndexEntry e{};
    if (mb.index.read(&e, sizeof e) != static_cast<long>(sizeof e)) return false;
    e.thread_next = checked_link(n, k, e.thread_next, true);
    e.thread_prev = checked_link(n, k, e.thread_prev, false);
    mb.entry = e;
    return true;
}

bool seek_text(MsgSession& n, int64_t offset) {
    plat::File& t = n.msgs.text;
    if (!t.is_open() || offset < 0) return false;
    return t.tell() == offset || t.seek(offset) == plat::IoErr::ok;
}

// A line is read in one block and cut after its LF; the file is then put
// back right after that LF.  A line too long for the buffer is cut there
// with a CR LF of its own, and the rest of it is passed over.
int read_text_line(MsgSession& n, char (&buf)[kStoredLineMax + 1]) {
    plat::File& t = n.msgs.text;
    buf[0] = '\0';
    if (!t.is_open()) return 0;
    const int64_t start = t.tell();
    if (start < 0) return 0;
    const long got = t.read(buf, kStoredLineMax);
    if (got <= 0) return 0;
    const void* lf = std::memchr(buf, '\n', static_cast<size_t>(got));
    if (lf != nullptr) {
        const long len = static_cast<const char*>(lf) - buf + 1;
        buf[len] = '\0';
        if (len < got) (void)t.seek(start + len);
        return static_cast<int>(len);
    }
    buf[got] = '\0';
    if (got < kStoredLineMax) return static_cast<int>(got);  // the end of the file
    buf[kStoredLineMax - 2] = '\r';
    buf[kStoredLineMax - 1] = '\n';
    char skip[64];
    for (;;) {
        const int64_t at = t.tell();
        const long more = t.read(skip, sizeof skip);
        if (more <= 0) break;
        const void* end = std::memchr(skip, '\n', static_cast<size_t>(more));
        if (end != nullptr) {
            (void)t.seek(at + (static_cast<const char*>(end) - skip) + 1);
            break;
        }
    }
    return kStoredLineMax;
}

// The entry is read again under the file's deny-write before its flags are
// written, so that a thread link another node set meanwhile stays.
void update_entry(MsgSession& n) {
    MessageBase& mb = n.msgs;
    if (mb.cur_area < 0) return;
    const std::string dos = index_dos_path(n, mb.cur_area);
    plat::File f;
    if (open_for_update(n, f, dos, false) != plat::IoErr::ok) return;
    const int64_t at = static_cast<int64_t>(mb.cur_msg) * kEntrySize;
    MessageIndexEntry fresh{};
    if (!read_entry_at(f, mb.cur_msg, fresh)) return;
    fresh.msg_flags = mb.entry.msg_flags;
    if (!write_locked(f, at, &fresh, sizeof fresh)) {
        errlog(n, kErrWrite, dos);
        return;
    }
    mb.entry = fresh;
}

}  // namespace qv
