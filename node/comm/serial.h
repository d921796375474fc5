// The serial driver: receive and transmit rings over a line device.
#pragma once
#include "platform/line_device.h"

namespace qv {

class SerialPort {
public:
    // (being written: rings of 2000 and 4000 bytes, flow control, carrier)
    plat::LineDevice* device = nullptr;
};

}  // namespace qv
