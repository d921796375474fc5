// The SysOp's local screen: an 80 x 25 cell model that the node writes into,
// with its own ANSI interpreter; a renderer draws it on the host terminal.
#pragma once
#include <cstdint>

namespace qv {

struct LocalScreen {
    // (being written: cells, cursor, attribute, escape state, waiting box)
    int cur_col = 1, cur_row = 1;
    uint8_t local_attr = 0x07;
};

}  // namespace qv
