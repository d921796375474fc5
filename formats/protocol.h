// XFERS.DAT, the external transfer protocols (in the protocols directory,
// sorted by key), and the transfer log entry: one parsed line of the log a
// protocol driver writes, also the record of orphan.lst.
#pragma once
#include "formats/common.h"

namespace qv {

#pragma pack(push, 1)

inline constexpr int kMaxProtocols = 25;      // records the editor keeps
inline constexpr int kTransferLogLine = 118;  // characters of a log line read

struct ProtocolRecord {
    char    name[40];             // protocol name as displayed (39 typed)
    char    program[13];          // .COM or .EXE file in the protocols directory
    char    key;                  // upper-case key that selects it in the protocol menu
    int16_t exits_errorlevel;     // 1 = the driver exits with an ERRORLEVEL (editor only)
    int16_t efficiency;           // transfer efficiency in percent, for time estimates
    char    upload_cmd[81];       // upload command line with $1-$4 codes (55 typed)
    char    upload_list[13];      // temporary upload file list (editor only)
    int16_t max_files;            // files per transfer; 1 = single-file protocol
    char    download_cmd[81];     // download command line with $1-$4 codes (55 typed)
    char    download_list[13];    // temporary download file list in the protocols directory
    char    log_name[13];         // transfer log the driver writes there (DSZLOG)
};
static_assert(sizeof(ProtocolRecord) == 261);
static_assert(offsetof(ProtocolRecord, name) == 0);
static_assert(offsetof(ProtocolRecord, program) == 40);
static_assert(offsetof(ProtocolRecord, key) == 53);
static_assert(offsetof(ProtocolRecord, exits_errorlevel) == 54);
static_assert(offsetof(ProtocolRecord, efficiency) == 56);
static_assert(offsetof(ProtocolRecord, upload_cmd) == 58);
static_assert(offsetof(ProtocolRecord, upload_list) == 139);
static_assert(offsetof(ProtocolRecord, max_files) == 152);
static_assert(offsetof(ProtocolRecord, download_cmd) == 154);
static_assert(offsetof(ProtocolRecord, download_list) == 235);
static_assert(offsetof(ProtocolRecord, log_name) == 248);

// One line of a transfer log: code, bytes, bps and its word, cps and its word,
// errors and their word, flow-control stops, block length, file name, serial
// number, in that order, separated by blanks.
struct TransferLogEntry {
    char     transfer_code;       // one-character transfer code (not examined)
    int32_t  bytes;               // bytes transferred
    uint16_t bps;                 // rate in bits per second
    char     bps_word[4];         // the word after the rate ("bps")
    uint16_t cps;                 // characters per second
    char     cps_word[4];         // the word after cps ("cps")
    int16_t  errors;              // error count
    char     errors_word[8];      // the word after the error count ("errors")
    int16_t  flow_stops;          // flow-control stops
    int16_t  block_length;        // block length
    char     file_name[80];       // file name as the driver wrote it, with or without path
    int16_t  serial_number;       // serial number
};
static_assert(sizeof(TransferLogEntry) == 113);
static_assert(offsetof(TransferLogEntry, transfer_code) == 0);
static_assert(offsetof(TransferLogEntry, bytes) == 1);
static_assert(offsetof(TransferLogEntry, bps) == 5);
static_assert(offsetof(TransferLogEntry, bps_word) == 7);
static_assert(offsetof(TransferLogEntry, cps) == 11);
static_assert(offsetof(TransferLogEntry, cps_word) == 13);
static_assert(offsetof(TransferLogEntry, errors) == 17);
static_assert(offsetof(TransferLogEntry, errors_word) == 19);
static_assert(offsetof(TransferLogEntry, flow_stops) == 27);
static_assert(offsetof(TransferLogEntry, block_length) == 29);
static_assert(offsetof(TransferLogEntry, file_name) == 31);
static_assert(offsetof(TransferLogEntry, serial_number) == 111);
using transfer_log_entry = TransferLogEntry;

#pragma pack(pop)

}  // namespace qv
