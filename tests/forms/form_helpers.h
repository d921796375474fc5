// The form tests' fixture: a headless form console whose scripted keys end the
// edit by throwing when they run out, so the screen can be read as the SysOp
// would see it at that moment.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "forms/forms.h"

namespace qv::test {

// Thrown by the console's keys_gone: every scripted key has been read.
struct KeysGone {};

class FormFixture : public ::testing::Test {
protected:
    FormFixture() { f.keys_gone = [] { throw KeysGone{}; }; }

    // Replaces the scripted keys (BIOS form: characters, or node/comm/keys.h codes).
    void keys(std::initializer_list<int> ks) {
        f.keys.clear();
        for (int k : ks) push_key(f, k);
    }
    // Edits `text` with the scripted keys until they run out; the text then.
    std::string edit_keys(std::string text, int width, int col, int row, std::initializer_list<int> ks) {
        keys(ks);
        try {
            (void)edit_field(f, text, width, col, row);
            ADD_FAILURE() << "the field was left";
        } catch (const KeysGone&) {
        }
        return text;
    }

    FormConsole f;
};

}  // namespace qv::test
