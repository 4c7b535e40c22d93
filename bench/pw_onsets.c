/* Records a PipeWire sink through its monitor and prints each sound's onset after a silence,
 * dated by the graph cycle that delivered it (pw_stream_get_time_n), not by when the samples
 * reach this process: a quantum changed in the middle of a run moves arrival by a cycle.
 * Asks for no smaller quantum than the graph's default, so it does not set the graph's pace.
 * For each sound, also the longest run of digital silence (exact zeros) in its first 0.8 s:
 * a buffer the server found empty, heard as a click.
 * Usage: pw-onsets SINK   (prints "ready", then "onset SECONDS" on CLOCK_MONOTONIC and, 0.8 s
 * later, "gap MILLISECONDS") */
#include <math.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <stdio.h>

#define RATE 48000
#define THRESHOLD (2000.0 / 32768.0)
#define QUIET_SECONDS 0.3
#define WHOLE_SECONDS 0.8

struct recorder {
  struct pw_main_loop *loop;
  struct pw_stream *stream;
  double last_loud;
  double began; /* the last onset */
  long run;     /* zeros in a row */
  long gap;     /* the longest run since the last onset, or -1 once said */
  int ready;
};

static void on_process(void *data) {
  struct recorder *r = data;
  struct pw_buffer *b = pw_stream_dequeue_buffer(r->stream);
  if (b == NULL) return;
  struct pw_time when;
  pw_stream_get_time_n(r->stream, &when, sizeof when);
  const struct spa_data *d = &b->buffer->datas[0];
  const float *samples = d->data;
  const uint32_t count = d->chunk->size / sizeof(float);
  if (!r->ready) {
    printf("ready\n");
    r->ready = 1;
  }
  for (uint32_t i = 0; samples != NULL && i < count; ++i) {
    const double at = (double)when.now / 1e9 + (double)i / RATE;
    if (r->gap >= 0 && at - r->began >= WHOLE_SECONDS) {
      printf("gap %.2f\n", r->gap * 1000.0 / RATE);
      r->gap = -1;
    }
    r->run = samples[i] == 0.0F ? r->run + 1 : 0;
    if (r->gap >= 0 && r->run > r->gap) r->gap = r->run;
    if (fabsf(samples[i]) > THRESHOLD) {
      if (at - r->last_loud > QUIET_SECONDS) {
        printf("onset %.6f\n", at);
        r->began = at;
        r->run = r->gap = 0;
      }
      r->last_loud = at;
    }
  }
  fflush(stdout);
  pw_stream_queue_buffer(r->stream, b);
}

static const struct pw_stream_events events = {PW_VERSION_STREAM_EVENTS, .process = on_process};

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: pw-onsets SINK\n");
    return 2;
  }
  pw_init(&argc, &argv);
  struct recorder r = {.last_loud = -1e9, .gap = -1};
  r.loop = pw_main_loop_new(NULL);
  struct pw_properties *props =
      pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                        "target.object", argv[1], "stream.capture.sink", "true",
                        PW_KEY_NODE_LATENCY, "1024/48000", "node.dont-reconnect", "true", NULL);
  r.stream = pw_stream_new_simple(pw_main_loop_get_loop(r.loop), "pw-onsets", props, &events, &r);
  uint8_t buffer[1024];
  struct spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
  const struct spa_pod *params[1] = {spa_format_audio_raw_build(
      &builder, SPA_PARAM_EnumFormat,
      &SPA_AUDIO_INFO_RAW_INIT(.format = SPA_AUDIO_FORMAT_F32, .rate = RATE, .channels = 1))};
  if (pw_stream_connect(
          r.stream, PW_DIRECTION_INPUT, PW_ID_ANY,
          PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS,
          params, 1) < 0) {
    fprintf(stderr, "pw-onsets: cannot connect\n");
    return 1;
  }
  pw_main_loop_run(r.loop);
  pw_stream_destroy(r.stream);
  pw_main_loop_destroy(r.loop);
  pw_deinit();
  return 0;
}
