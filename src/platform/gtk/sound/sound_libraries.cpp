/*
 * Loads libmpg123 and libpulse at run time with dlopen and fills a SoundLibraries table of
 * function pointers by looking up each function's symbol. Open does the work: both libraries must
 * load, then every lookup in the && chain must succeed, the chain stopping at the first missing
 * function so that `fault` names that one, and finally mpg123_init is run where the library still
 * exports it. OpenSoundLibraries keeps the result in a function-local static, so all callers share
 * one table and one fault text, and get nullptr whenever any step failed.
 */
#include "platform/gtk/sound/sound_libraries.h"

#include <dlfcn.h>

namespace minute_alarm::gtk {
namespace {

// The name a function's symbol has after the headers' macros (mpg123 renames some for
// large-file builds).
#define MINUTE_ALARM_SYMBOL_NAME(name) #name
// The two levels make the preprocessor expand the argument before stringizing it, so a function
// the mpg123 header renames by macro is looked up under its renamed symbol; stringizing directly
// would give the name as written.
#define MINUTE_ALARM_SYMBOL(name) MINUTE_ALARM_SYMBOL_NAME(name)

template <typename Function>
bool Find(void* library, const char* name, Function& function, std::string& fault) {
  // The cast gives dlsym's untyped result the exact pointer type of the table field, which is
  // taken from the library's own declaration.
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr) {
    fault = std::string("the sound library lacks ") + name + ".";
  }
  return function != nullptr;
}

struct Opened {
  SoundLibraries functions{};
  std::string fault;
  bool complete = false;
};

Opened Open() {
  Opened opened;
  std::string& fault = opened.fault;
  void* mpg123 = dlopen("libmpg123.so.0", RTLD_NOW | RTLD_LOCAL);
  void* pulse = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
  if (mpg123 == nullptr || pulse == nullptr) {
    fault = std::string("a sound library cannot be loaded (") + dlerror() + ").";
    return opened;
  }
  SoundLibraries& f = opened.functions;
// Each use passes the same name three ways: expanded as a symbol string, as the table field to
// fill, and through `fault` for the message.
#define MINUTE_ALARM_FIND(library, name) Find(library, MINUTE_ALARM_SYMBOL(name), f.name, fault)
  opened.complete =
      MINUTE_ALARM_FIND(mpg123, mpg123_new) && MINUTE_ALARM_FIND(mpg123, mpg123_delete) &&
      MINUTE_ALARM_FIND(mpg123, mpg123_param) && MINUTE_ALARM_FIND(mpg123, mpg123_format_none) &&
      MINUTE_ALARM_FIND(mpg123, mpg123_rates) && MINUTE_ALARM_FIND(mpg123, mpg123_format) &&
      MINUTE_ALARM_FIND(mpg123, mpg123_replace_reader_handle) &&
      MINUTE_ALARM_FIND(mpg123, mpg123_open_handle) && MINUTE_ALARM_FIND(mpg123, mpg123_close) &&
      MINUTE_ALARM_FIND(mpg123, mpg123_getformat) && MINUTE_ALARM_FIND(mpg123, mpg123_read) &&
      MINUTE_ALARM_FIND(mpg123, mpg123_strerror) &&
      MINUTE_ALARM_FIND(mpg123, mpg123_plain_strerror) &&
      MINUTE_ALARM_FIND(pulse, pa_mainloop_new) && MINUTE_ALARM_FIND(pulse, pa_mainloop_free) &&
      MINUTE_ALARM_FIND(pulse, pa_mainloop_get_api) &&
      MINUTE_ALARM_FIND(pulse, pa_mainloop_prepare) && MINUTE_ALARM_FIND(pulse, pa_mainloop_poll) &&
      MINUTE_ALARM_FIND(pulse, pa_mainloop_dispatch) &&
      MINUTE_ALARM_FIND(pulse, pa_mainloop_wakeup) && MINUTE_ALARM_FIND(pulse, pa_context_new) &&
      MINUTE_ALARM_FIND(pulse, pa_context_connect) &&
      MINUTE_ALARM_FIND(pulse, pa_context_disconnect) &&
      MINUTE_ALARM_FIND(pulse, pa_context_unref) &&
      MINUTE_ALARM_FIND(pulse, pa_context_get_state) &&
      MINUTE_ALARM_FIND(pulse, pa_context_errno) &&
      MINUTE_ALARM_FIND(pulse, pa_context_get_server_info) &&
      MINUTE_ALARM_FIND(pulse, pa_operation_cancel) && MINUTE_ALARM_FIND(pulse, pa_stream_new) &&
      MINUTE_ALARM_FIND(pulse, pa_stream_connect_playback) &&
      MINUTE_ALARM_FIND(pulse, pa_stream_get_state) &&
      MINUTE_ALARM_FIND(pulse, pa_stream_writable_size) &&
      MINUTE_ALARM_FIND(pulse, pa_stream_write) && MINUTE_ALARM_FIND(pulse, pa_stream_drain) &&
      MINUTE_ALARM_FIND(pulse, pa_stream_set_buffer_attr) &&
      MINUTE_ALARM_FIND(pulse, pa_stream_disconnect) && MINUTE_ALARM_FIND(pulse, pa_stream_unref) &&
      MINUTE_ALARM_FIND(pulse, pa_operation_get_state) &&
      MINUTE_ALARM_FIND(pulse, pa_operation_unref) && MINUTE_ALARM_FIND(pulse, pa_strerror) &&
      MINUTE_ALARM_FIND(pulse, pa_usec_to_bytes) && MINUTE_ALARM_FIND(pulse, pa_frame_size);
#undef MINUTE_ALARM_FIND
  // libmpg123 before 1.27 must be set up once before anything else; later ones do it
  // themselves and keep the call for them.
  using Init = int (*)();
  const auto init = reinterpret_cast<Init>(dlsym(mpg123, "mpg123_init"));
  // A missing mpg123_init is not an error, and it is called only once every lookup has succeeded.
  if (opened.complete && init != nullptr && init() != MPG123_OK) {
    fault = "the MPEG decoder could not be set up.";
    opened.complete = false;
  }
  return opened;
}

}  // namespace

const SoundLibraries* OpenSoundLibraries(std::string& fault) {
  // A failure is kept as well, so later calls report the same fault without retrying the loads.
  static const Opened opened = Open();  // thread-safe, once
  fault = opened.fault;
  return opened.complete ? &opened.functions : nullptr;
}

}  // namespace minute_alarm::gtk
