// The Linux backend's decisions: when to ask the portal for the keys again; how "play" and its file
// are read, whose faults the user reads; what the player asks of a scripted sound server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/gtk/keys/rebind_policy.h"
#include "platform/gtk/sound/mci_command.h"
#include "platform/gtk/sound/mci_player.h"
#include "platform/gtk/sound/pulse_output.h"

namespace minute_alarm::gtk {
namespace {

namespace fs = std::filesystem;
template <typename... T>
using Table = std::initializer_list<std::tuple<T...>>;

// After each event (a loss, an answer: bound, refused, failed; seconds gone by): a ask, w wait,
// g give up, . nothing.
TEST(Portal, AsksAgainAFewTimesAfterALossAndNeverMoreThanThreeTimesAMinute) {
  const Table<const char*, const char*> cases = {
      {"lost bound", "a."},
      {"lost failed 1 1 failed 2 failed 9", "awwawag."},     // then given up for good
      {"lost refused lost", "ag."},                          // the user said no
      {"lost bound lost bound lost bound lost", "a.a.a.g"},  // a portal closing each session
      {"lost bound lost bound 50 lost bound 10 lost", "a.a..a..a"},
      {"lost failed lost failed 2 failed lost", "awawag."},  // each loss its own tries, 3 a minute
  };
  for (const auto& [events, expected] : cases) {
    RebindPolicy policy;
    auto now = RebindPolicy::Clock::now();
    std::string decisions;
    std::istringstream stream(events);
    for (std::string event; stream >> event;) {
      if (event == "lost") {
        policy.Lost();
      } else if (std::isdigit(event[0]) != 0) {
        now += std::chrono::seconds(std::stoi(event));
      } else {
        policy.Answered(static_cast<RebindPolicy::Answer>(std::string_view("brf").find(event[0])));
      }
      auto when = now;
      const auto next = policy.Decide(now, when);
      decisions += "awg."[static_cast<int>(next)];
      next == RebindPolicy::Next::kAsk ? policy.Asked(now) : void();
    }
    EXPECT_EQ(decisions, expected) << events;
  }
}

TEST(Mci, ReadsPlayAndItsSoundFileOrSaysWhatIsWrong) {
  // A space in the folder's name, which a file URI writes as %20.
  const fs::path dir = fs::temp_directory_path() / ("gtk test " + std::to_string(getpid()));
  fs::create_directories(dir / "sub");
  const auto file = [&](const char* name, std::uintmax_t size) {
    std::ofstream(dir / name).close();
    fs::resize_file(dir / name, size);  // sparse: no room taken on disk
    return "file://" + dir.parent_path().string() + "/gtk%20test%20" + std::to_string(getpid()) +
           "/" + name;
  };
  const Table<std::string, std::string> cases = {
      {"pLaY\t" + file("a.mp3", 1) + " \n", dir / "a.mp3"},
      {"play \"" + (dir / "a.mp3").string() + "\"", dir / "a.mp3"},
      {"play " + file("limit.mp3", kMaxSoundFileBytes), dir / "limit.mp3"},
      {"play ", "needs the name of a sound file; the sound file may be missing."},
      {"play \"/a.mp3\" wait", "Unexpected text after the file name: \"wait\""},
      {"play \"/x\"y z/a.mp3\"", "/x\"y z/a.mp3\": the file does not exist."},
      {"playx /a.mp3", "Unknown command \"playx\""},
      {"play " + file("huge.mp3", kMaxSoundFileBytes + 1), "too large for an alarm sound (64 MiB"},
      {"play " + file("empty.mp3", 0), "empty.mp3\": the file is empty."},
      {"play " + file("a.mp3", 1) + "x", "a.mp3x\": the file does not exist."},
      {"play " + (dir / "sub").string(), "sub\": it is not a file."},
      {"play file:relative/a.mp3", "not a usable file URI"}};
  for (const auto& [command, result] : cases) {
    MciCommand parsed;
    std::string path;
    std::string fault = ParseMciCommand(command, parsed);
    fault = fault.empty() ? FindSoundFile(parsed.element, path) : fault;
    EXPECT_NE((fault.empty() ? path : fault).find(result), std::string::npos) << fault;
    EXPECT_TRUE(fault.empty() || path.empty()) << command;
  }
  fs::remove_all(dir);
}

using Clock = SoundOutput::Clock;
using std::chrono::milliseconds;

// A sound server that takes a piece of sound at each wait of 2 ms and logs what the player asks
// of it, once for a repeat: open, silence, write ("@read": over what it holds, from a quarter
// second: less, a player kept from the processor just then lets it run dry), settle, drain,
// close, drop. The chime ends in silence of its own.
struct Server final : SoundOutput {
  milliseconds openTakes{0};
  int writesLeft = 1 << 30;  // then it is gone; none: it refuses the stream
  bool full = false;         // since the last wait
  std::size_t second = 0;    // of sound, in bytes
  std::string log;
  std::mutex mutex;  // guards log

  void Log(const std::string& what) {
    const std::lock_guard lock(mutex);
    log += log.ends_with(what) ? "" : " " + what;
  }
  bool Logged(const std::string& what) {
    for (int ms = 0; ms < 3000; ++ms, std::this_thread::sleep_for(milliseconds(1))) {
      const std::lock_guard lock(mutex);
      if (log.ends_with(what)) {
        return true;
      }
    }
    return false;
  }
  void Wakeup() override {}  // a Wait ends within 2 ms anyway
  bool Open(const pa_sample_spec& format, const Deadline& deadline, std::string& fault) override {
    Log("open");
    second = std::size_t{format.rate} * format.channels * 2;
    for (const auto ready = Clock::now() + openTakes; Clock::now() < ready;) {
      const std::optional<Clock::time_point> until = deadline();
      if (!until || (!Wait(std::min(*until, ready)) && Clock::now() >= *until)) {
        return fault = until ? "late" : "", false;
      }
    }
    return fault = writesLeft == 0 ? "refused" : "", writesLeft != 0;
  }
  std::uint32_t Rate(const Deadline& /*deadline*/) override { return 0; }
  void Settle() override { Log("settle"); }
  std::optional<std::size_t> Room() const override {
    return writesLeft < 0 ? std::nullopt : std::optional<std::size_t>(full ? 0 : 4096);
  }
  bool Write(const void* data, std::size_t bytes, bool atReadIndex) override {
    const auto* first = static_cast<const char*>(data);
    --writesLeft, full = true;
    const std::string onset = bytes * 4 < second ? "short" : "write@read";
    const std::string written = atReadIndex ? onset : "write";
    Log(std::all_of(first, first + bytes, [](char c) { return c == 0; }) ? "silence" : written);
    return true;
  }
  bool Wait(Clock::time_point deadline) override {
    std::this_thread::sleep_until(std::min(deadline, Clock::now() + milliseconds(2)));
    full = false;
    return Clock::now() < deadline;
  }
  bool Drain(Clock::time_point /*deadline*/, const std::atomic<bool>& /*stop*/) override {
    Log("drain");
    return true;
  }
  void Close() override { Log("close"); }
  void Drop() override { Log("drop"); }
  std::string Error() const override { return "gone"; }
};

std::mutex outcomesMutex;
std::vector<std::string> outcomes;

// Steps: "expect" (300 ms ahead) or "expect-late" the chime, "unexpect", "play" it, "noise": play
// a file that is no sound, "replace" the chime's file, "~WHAT": wait until the server logged WHAT.
TEST(Player, MakesTheSoundReadyAheadAndPlaysItWholeOrSaysWhy) {
  const fs::path dir = fs::temp_directory_path() / ("player " + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string chime = dir / "test.mp3";
  const std::string noise = dir / "noise.mp3";
  fs::copy_file(CHIME, chime);
  std::ofstream(noise) << std::string(4096, 'x');
  const std::string played = " write@read settle write silence drain close";
  const Table<std::string, int, int, std::string, const char*> cases = {
      {"play", 0, -1, " open" + played, ""},
      {"expect ~silence play", 0, -1, " open silence" + played, ""},
      {"expect ~close", 0, -1, " open silence close", nullptr},
      {"expect ~silence unexpect play", 0, -1, " open silence close open" + played, ""},
      {"expect-late play", 0, -1, " open" + played, ""},
      // A slow server: the play takes over the stream being made, with its own time.
      {"expect ~open play", 600, -1, " open" + played, ""},
      {"expect ~open play", 5000, -1, " open", "late"},
      {"expect ~silence replace play", 0, -1, " open silence close open" + played, ""},
      {"play ~write noise", 0, -1, " open write@read settle write close",
       "it is not MPEG audio, or it is damaged."},
      {"play", 0, 0, " open", "refused"},
      {"play", 0, 3, " open write@read settle write close", "stopped (gone)."}};
  for (const auto& [steps, openTakesMs, writes, log, outcome] : cases) {
    outcomes.clear();
    auto made = std::make_unique<Server>();
    Server& server = *made;
    server.openTakes = milliseconds(openTakesMs);
    server.writesLeft = writes < 0 ? server.writesLeft : writes;
    MciPlayer player(
        [](const std::string& said) {
          const std::lock_guard lock(outcomesMutex);
          outcomes.push_back(said);
        },
        [&](const SoundLibraries&) { return std::unique_ptr<SoundOutput>(std::move(made)); });
    std::istringstream stream(steps);
    for (std::string step; stream >> step;) {
      if (step[0] == '~') {
        ASSERT_TRUE(server.Logged(step.substr(1))) << step;
      } else if (step == "replace") {
        fs::copy_file(CHIME, chime, fs::copy_options::overwrite_existing);
      } else if (step == "unexpect") {
        player.Unexpect();
      } else if (step.starts_with("expect")) {
        player.Expect(chime, Clock::now() + milliseconds(step == "expect" ? 300 : -1));
      } else {
        player.Play(step == "play" ? chime : noise);
      }
    }
    std::string said = "none";
    for (const auto end = Clock::now() + std::chrono::seconds(3);
         outcome != nullptr && said == "none" && Clock::now() < end;) {
      std::this_thread::sleep_for(milliseconds(1));
      const std::lock_guard lock(outcomesMutex);
      said = outcomes.empty() ? said : outcomes.back();
    }
    const std::lock_guard lock(server.mutex);
    EXPECT_EQ(server.log, log) << steps;
    EXPECT_TRUE(outcome == nullptr
                    ? said == "none"
                    : said.find(outcome) != std::string::npos && (*outcome || said.empty()))
        << steps << ": " << said;
  }
  fs::remove_all(dir);
  std::string fault;  // and a wake-up just before the real server's loop waits is not lost
  PulseOutput output(*OpenSoundLibraries(fault));
  output.Wakeup();
  const auto begun = Clock::now();
  output.Wait(begun + std::chrono::seconds(2));
  EXPECT_LT(Clock::now() - begun, milliseconds(500));
}

}  // namespace
}  // namespace minute_alarm::gtk
