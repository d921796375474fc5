// What an lrzsz program tells on its error output while it runs (-v): the
// file it starts ("Sending: NAME", "Receiving: NAME", XMODEM's own forms),
// the files it skips, and its retries.  The driver learns from this which
// file was under way when a transfer broke off, and how long each took.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::xfer {

// One file as the program reported it.
struct ReportedFile {
    std::string name;       // as the program wrote it (a base name or the path it was given)
    int64_t started_ms = 0; // when its start was reported
    int64_t ended_ms = -1;  // when the next file started or the program ended; -1 while under way
    int errors = 0;         // retries reported while it was under way
    bool skipped = false;   // the other side refused it, or it could not be opened
};

class Report {
public:
    // Bytes the program wrote, at `now_ms` (a monotonic clock).
    void feed(std::string_view bytes, int64_t now_ms);
    // The program ended at `now_ms`: a line it left unfinished is taken too.
    void finish(int64_t now_ms);

    const std::vector<ReportedFile>& files() const { return files_; }
    // Lines that were not progress: kept (at most a few) for the driver's own messages.
    const std::vector<std::string>& notes() const { return notes_; }

private:
    void line(std::string_view l, int64_t now_ms);
    void start(std::string_view name, int64_t now_ms);
    void skip(std::string_view name, int64_t now_ms);
    void note(std::string_view l);

    std::string partial_;
    std::vector<ReportedFile> files_;
    std::vector<std::string> notes_;
};

}  // namespace qv::xfer
