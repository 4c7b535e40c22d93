/*
 * Translates the Windows-style key and modifier codes of the hot key table into X keysyms and
 * masks. It also lists the lock-modifier combinations an X grab must cover.
 */
#include "platform/gtk/keys/key_codes.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>

namespace minute_alarm::gtk {

namespace {
constexpr std::uint32_t kVirtualKeyF1 = 0x70;
constexpr std::uint32_t kVirtualKeyF24 = 0x87;
}  // namespace

unsigned long KeysymFromVirtualKey(std::uint32_t keyCode) {
  if (keyCode < kVirtualKeyF1 || keyCode > kVirtualKeyF24) {
    return NoSymbol;
  }
  // F keys are consecutive in both schemes: code 0x7A, ten past F1's 0x70, gives XK_F1 + 10.
  return XK_F1 + (keyCode - kVirtualKeyF1);
}

std::optional<unsigned> ModifierMaskFromWindows(std::uint32_t modifiers) {
  if ((modifiers & ~(kModAlt | kModControl | kModShift | kModWin)) != 0) {
    return std::nullopt;
  }
  struct Pair {
    std::uint32_t windows;
    unsigned x;
  };
  // The Windows key is Super, which X keymaps put on Mod4.
  constexpr Pair kPairs[] = {
      {kModAlt, Mod1Mask}, {kModControl, ControlMask}, {kModShift, ShiftMask}, {kModWin, Mod4Mask}};
  unsigned mask = 0;
  for (const Pair& pair : kPairs) {
    if ((modifiers & pair.windows) != 0) {
      mask |= pair.x;
    }
  }
  return mask;
}

std::vector<unsigned> LockCombinations(unsigned capsMask, unsigned numMask, unsigned scrollMask) {
  std::vector<unsigned> combinations{0};
  for (const unsigned lock : {capsMask, numMask, scrollMask}) {
    if (lock == 0) {
      continue;
    }
    // The size is taken before the pass, so each lock is joined only to earlier combinations. With
    // three distinct masks the list grows 1, 2, 4, 8, and a mask equal to an earlier one adds
    // nothing.
    const std::size_t count = combinations.size();
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned combined = combinations[i] | lock;
      if (std::find(combinations.begin(), combinations.end(), combined) == combinations.end()) {
        combinations.push_back(combined);
      }
    }
  }
  return combinations;
}

}  // namespace minute_alarm::gtk
