// find_user in a user file of 100,000 callers: the index is read in 32000-byte
// blocks and only records whose hash matches are opened.  Reports the median
// time of one lookup in microseconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "formats/user.h"
#include "node/users/session.h"
#include "node/users/userfile.h"
#include "platform/file.h"

namespace {

// Both benchmarks share one user base on disk, built by the first call of base() and removed when
// that static object is destroyed. lookups() draws names from it at random, times each find_user
// call on its own and publishes the median as a counter; its flag chooses between names that are
// in the file and names that are not. The generators have constant seeds, so repeated runs of one
// build look up the same sequence.
constexpr int kUsers = 100000;

// Names made of syllables, as varied as the handles of a real board's callers.
std::vector<std::string> make_names() {
    static const char* const syl[] = {"ka", "lo", "mi", "ra", "den", "tor", "sa", "vin", "el", "ba", "ric",
                                      "jo", "an", "ne", "ste", "ph", "wil", "son", "mar", "tin", "ch", "ris",
                                      "do", "le", "gra", "ham", "ju", "li", "et", "ro", "ber", "ts"};
    std::mt19937 rng(1993);
    std::uniform_int_distribution<int> one(0, std::size(syl) - 1);
    auto word = [&](int parts) {
        std::string w;
        for (int i = 0; i < parts; ++i) w += syl[one(rng)];
        w[0] = static_cast<char>(w[0] - 'a' + 'A');
        return w;
    };
    std::set<std::string> seen;
    std::vector<std::string> names;
    while (names.size() < kUsers) {
        std::string name = word(2 + static_cast<int>(rng() % 2)) + " " + word(2 + static_cast<int>(rng() % 3));
        // The set turns duplicates away, so the loop ends with exactly kUsers distinct names; the
        // vector keeps them in the order drawn, and name i goes into record i.
        if (seen.insert(name).second) names.push_back(name);
    }
    return names;
}

// The user file, its index and a node looking things up in it; made once.
struct UserBase {
    std::string root;
    std::vector<std::string> names = make_names();
    qv::Session n;

    UserBase() {
        char dir[] = "/tmp/qvbench-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        // mkdtemp has filled in the X's of dir by now, so root must be taken after the call.
        root = dir;
        std::filesystem::create_directory(root + "/COMMON");
        std::vector<qv::UserRecord> users(kUsers);
        for (int i = 0; i < kUsers; ++i) {
            qv::set_slot(users[i].name, names[i]);
            qv::set_slot(users[i].city_state, "Springfield, IL");
            users[i].security_level = 10;
        }
        if (qv::plat::replace_file(root + "/COMMON/USERINFO.DAT", users.data(),
                                   users.size() * sizeof(qv::UserRecord)) != qv::plat::IoErr::ok)
            std::abort();
        n.paths.set_current_dir(root);
        qv::set_slot(n.nodecfg.common_dir, root + "/COMMON/");
        n.call.local_call = 1;
        n.call.connected = 1;
        n.call.local_video = 0;
        // Comes last because it needs the user file written and the session's paths set; any
        // result but 1 ends the program before a lookup is timed.
        if (qv::build_index(n) != 1) std::abort();
    }
    ~UserBase() { std::filesystem::remove_all(root); }
};

UserBase& base() {
    static UserBase b;
    return b;
}

// Reorders the caller's vector. With an even count it takes the upper of the two middle values: of
// 4 samples, the third smallest.
double median_us(std::vector<double>& us) {
    if (us.empty()) return 0;
    std::nth_element(us.begin(), us.begin() + us.size() / 2, us.end());
    return us[us.size() / 2];
}

void lookups(benchmark::State& state, bool present) {
    UserBase& b = base();
    std::mt19937 rng(1993);
    std::uniform_int_distribution<int> pick(0, kUsers - 1);
    std::vector<double> us;
    for (auto _ : state) {
        const std::string& pick_name = b.names[pick(rng)];
        // No syllable contains an x, so a name with one appended, such as "Kalo Mirax", equals
        // none in the file. The string is made before the clock starts, which keeps its cost out
        // of the median.
        const std::string name = present ? pick_name : pick_name + "x";
        const auto t0 = std::chrono::steady_clock::now();
        long at = qv::find_user(b.n, name);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(at);
        // Position 0 counts as found; only a negative result means a miss.
        if ((at >= 0) != present) state.SkipWithError("wrong lookup result");
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = median_us(us);
}

void BM_FindUser(benchmark::State& state) { lookups(state, true); }
void BM_FindUserMissing(benchmark::State& state) { lookups(state, false); }

BENCHMARK(BM_FindUser)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindUserMissing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
