/*
 * Fills the modem fields of the given record in place with fixed start values.
 */
#include "formats/modem_defaults.h"

namespace qv {

void set_modem_defaults(SystemConfig& c) {
    c.init_baud = 19200;
    c.max_init_tries = 3;
    c.carrier_wait_secs = 30;
    set_slot(c.answer_cmd, "ATA|");
    set_slot(c.reset_cmd, "ATZ|");
    set_slot(c.offhook_cmd, "ATH1|");
    set_slot(c.onhook_cmd, "ATH0|");
    c.response_delay_ms = 100;
    // S0=0 turns the modem's auto-answer off, leaving rings to answer_cmd.
    set_slot(c.init_cmd, "ATZ|~ATE0V0Q0S0=0|");
    set_slot(c.dial_cmd, "ATDT");
    c.result_codes[rc_ok] = 0;
    c.result_codes[rc_300] = 1;
    c.result_codes[rc_error] = 4;
    c.result_codes[rc_1200] = 5;
    // From here on slot and code differ: slot 9 holds 10.
    c.result_codes[rc_2400] = 10;
    c.result_codes[rc_4800] = 11;
    c.result_codes[rc_9600] = 12;
}

}  // namespace qv
