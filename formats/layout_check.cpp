// Every record header compiles here, so that each layout's static_asserts are
// checked even before a program uses the record.
#include "formats/board.h"
#include "formats/message.h"
#include "formats/node.h"
#include "formats/system_config.h"
#include "formats/user.h"
