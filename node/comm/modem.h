// Modem control: commands, answer, connect speed, hang-up.
#pragma once
#include <string_view>

namespace qv {

struct Node;

int mdm_cmd(Node& n, std::string_view cmd);
int mdm_answer(Node& n, std::string_view cmd);
void init_modem(Node& n);
void answer_call(Node& n);
void set_connect_speed(Node& n, int code);
void hangup(Node& n);
void take_offhook(Node& n);
void read_dcelink(Node& n);
void show_dce_text(Node& n);

}  // namespace qv
