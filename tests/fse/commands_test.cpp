#include "tests/fse/fse_fixture.h"
