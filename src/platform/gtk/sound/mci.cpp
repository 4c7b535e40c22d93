#include "platform/gtk/sound/mci.h"

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "platform/gtk/sound/mci_command.h"
#include "platform/gtk/sound/mci_player.h"
#include "platform/gtk/sound/pulse_output.h"

namespace minute_alarm::gtk {
namespace {

// Both belong to the GTK main thread.
FaultReport report;
std::unique_ptr<MciPlayer> player;

void WriteOnStderr(const std::string& message) {
  const char* program = g_get_prgname();
  std::fprintf(stderr, "%s: %s\n", program != nullptr ? program : "minute-alarm", message.c_str());
}

gboolean ReportOnMainThread(gpointer message) {
  if (report) {
    report(*static_cast<const std::string*>(message));
  }
  return G_SOURCE_REMOVE;
}

gboolean WriteAndReport(gpointer message) {
  WriteOnStderr(*static_cast<const std::string*>(message));
  return ReportOnMainThread(message);
}

void DeleteMessage(gpointer message) { delete static_cast<std::string*>(message); }

// The worker's faults reach the main thread through the default main context, which the GTK
// main thread runs. (g_main_context_invoke would not do: it may run the function right
// here, on the worker, when no one holds the context.) The worker waits kFaultDelay itself.
void ReportFromWorker(const std::string& message) {
  if (!message.empty()) {
    WriteOnStderr(message);
  }
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, ReportOnMainThread, new std::string(message),
                  DeleteMessage);
}

std::unique_ptr<MciPlayer> MakePlayer() {
  return std::make_unique<MciPlayer>(ReportFromWorker, [](const SoundLibraries& lib) {
    return std::unique_ptr<SoundOutput>(std::make_unique<PulseOutput>(lib));
  });
}

}  // namespace

void SetMciFaultReport(FaultReport to) { report = std::move(to); }

int ExecuteMciCommand(const char* command, const std::string& missing) {
  MciCommand parsed;
  std::string path;
  std::string fault = ParseMciCommand(command != nullptr ? command : "", parsed);
  if (fault.empty()) {
    fault = FindSoundFile(parsed.element, path);
  } else if (parsed.verb == "play" && !missing.empty()) {
    fault = MissingSoundFile(missing);
  }
  if (!fault.empty()) {
    g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, static_cast<guint>(kFaultDelay.count()),
                       WriteAndReport, new std::string(fault), DeleteMessage);
    return 0;
  }
  if (!player) {
    player = MakePlayer();
  }
  player->Play(path);
  return 1;
}

void ExpectMciCommand(const char* command, std::int64_t tickMicroseconds) {
  MciCommand parsed;
  std::string path;
  if (tickMicroseconds == 0 || *command == '\0') {
    if (player) {
      player->Unexpect();
    }
  } else if (ParseMciCommand(command, parsed).empty() &&
             FindSoundFile(parsed.element, path).empty()) {
    if (!player) {
      player = MakePlayer();
    }
    // g_get_monotonic_time and the steady clock are both CLOCK_MONOTONIC.
    player->Expect(path, MciPlayer::Clock::time_point(std::chrono::microseconds(tickMicroseconds)));
  }
}

void ShutDownMci() {
  // Long enough for any live server to take a flush; a frozen one must not hold the exit.
  constexpr std::chrono::milliseconds kGrace{500};
  if (player && !player->Stop(kGrace)) {
    // The worker still uses the player; the process ends around both.
    [[maybe_unused]] MciPlayer* const abandoned = player.release();
  }
  player.reset();
}

}  // namespace minute_alarm::gtk
