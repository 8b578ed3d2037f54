// GStreamer movies: opening (pre-rolled to learn the box and duration),
// playing, seeking, volume, end of stream, and frames for drawing.
#include "platform/gst_media.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "host/regular_file.h"
#include "platform/copybits.h"
#include "platform/image_import.h"

namespace zolt {

namespace {

// Plays movie files through a GStreamer playbin and keeps the latest video frame as a PixMap for
// drawing. The media system checks the path, starts the library and gives out a movie only once
// its Open has succeeded. The pipeline then runs on its own threads, but frames and the end of the
// movie reach the object only in Task, so that must be called regularly during play. Draw copies
// the last frame taken and never waits for a new one.
constexpr GstClockTime kOpenTimeout = 20 * GST_SECOND;

// Owns one reference.
template <class T>
struct GstRef {
  T* p = nullptr;
  GstRef() = default;
  explicit GstRef(T* q) : p(q) {}
  GstRef(const GstRef&) = delete;
  GstRef& operator=(const GstRef&) = delete;
  ~GstRef() {
    if (p) gst_object_unref(p);
  }
};

// The first audio sink that can open its device, else a silent one that
// keeps time.
GstElement* make_audio_sink() {
  for (const char* name : {"autoaudiosink", "pulsesink", "alsasink"}) {
    GstElement* sink = gst_element_factory_make(name, nullptr);
    if (!sink) continue;
    // Going to READY is what opens the device, so a sink that exists but cannot play is found out
    // here. It is set back to NULL in either case: an element must be in that state before its
    // last reference goes, and playbin changes the state of the chosen one itself.
    if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS) {
      gst_element_set_state(sink, GST_STATE_NULL);
      return sink;
    }
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
  }
  GstElement* silent = gst_element_factory_make("fakesink", nullptr);
  // A fakesink by default swallows data as fast as it comes; with sync it waits for the clock.
  if (silent) g_object_set(silent, "sync", TRUE, nullptr);
  return silent;
}

class GstMovie : public MediaMovie {
 public:
  ~GstMovie() override {
    if (mPipeline) {
      // NULL stops the streaming threads and frees the devices, and must come before the last
      // reference is dropped. The video sink goes with the pipeline.
      gst_element_set_state(mPipeline, GST_STATE_NULL);
      gst_object_unref(mPipeline);
    }
  }

  // Blocks until the first frame is ready, an error comes or the timeout passes. After a failure
  // the movie is of no use and is to be destroyed; the destructor takes down whatever pipeline was
  // made.
  OSErr Open(const std::string& path) {
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    if (!uri) {
      if (error) g_error_free(error);
      return badMovieFileErr;
    }
    mPipeline = gst_element_factory_make("playbin", nullptr);
    GstElement* video = gst_element_factory_make("appsink", nullptr);
    if (!mPipeline || !video) {
      g_free(uri);
      // Not yet handed to the pipeline, the sink has to be released here; a pipeline that was made
      // is left to the destructor.
      if (video) gst_object_unref(video);
      return noMovieFound;
    }
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx");
    // The caps make playbin convert every video to the one layout that take reads. At most two
    // frames wait, and the oldest is dropped when Task comes late, so that the pipeline is not
    // held up.
    g_object_set(video, "caps", caps, "sync", TRUE, "max-buffers", 2, "drop", TRUE, nullptr);
    gst_caps_unref(caps);
    mSink = video;
    g_object_set(mPipeline, "uri", uri, "video-sink", video, nullptr);
    g_free(uri);
    if (GstElement* audio = make_audio_sink()) g_object_set(mPipeline, "audio-sink", audio, nullptr);
    // Pre-rolled: the first frame, the box and the duration are known.
    if (gst_element_set_state(mPipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) return badMovieFileErr;
    GstRef<GstBus> bus(gst_element_get_bus(mPipeline));
    // The change to PAUSED goes on in the background, and ASYNC_DONE reports its end. A timeout
    // gives null, which counts as a failure like an error does.
    GstMessage* m = gst_bus_timed_pop_filtered(bus.p, kOpenTimeout,
                                               GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_ASYNC_DONE;
    if (m) gst_message_unref(m);
    if (!ok) return badMovieFileErr;
    gint64 duration = 0;
    // GStreamer counts nanoseconds, the movie milliseconds: 90,500,000,000 becomes 90500. An
    // unknown duration stays 0.
    if (gst_element_query_duration(mPipeline, GST_FORMAT_TIME, &duration) && duration > 0)
      mDuration = int32_t(std::min<gint64>(duration / GST_MSECOND, INT32_MAX));
    // A file with sound only has no such sample: its box stays empty and Draw does nothing.
    if (GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(mSink), 0)) {
      take(sample);
      gst_sample_unref(sample);
    }
    return noErr;
  }

  Rect GetBox() const override { return mBox; }
  int32_t GetDuration() const override { return mDuration; }
  int32_t GetTime() override {
    gint64 at = 0;
    // Without a readable position, a movie that has ended reports its duration and any other
    // reports 0.
    if (!gst_element_query_position(mPipeline, GST_FORMAT_TIME, &at) || at < 0) return mDone ? mDuration : 0;
    return int32_t(std::min<gint64>(at / GST_MSECOND, INT32_MAX));
  }
  void SetTime(int32_t t) override {
    mDone = false;
    // The flush discards data already queued from the old place, and the accurate flag seeks to
    // the exact time instead of a nearby key frame. Widening before the multiplication keeps the
    // nanoseconds from overflowing 32 bits.
    gst_element_seek_simple(mPipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            gint64(std::max(t, 0)) * GST_MSECOND);
    // A flushing seek completes asynchronously: until the pipeline has
    // prerolled at the new place its position still reads the old one.
    // Waited for (bounded), so that the time reads back as set.
    gst_element_get_state(mPipeline, nullptr, nullptr, 2 * GST_SECOND);
  }
  void Start() override {
    // At the end of the stream nothing is left to play, so starting again means rewinding first.
    if (mDone) SetTime(0);
    mDone = false;
    mPlaying = true;
    gst_element_set_state(mPipeline, GST_STATE_PLAYING);
  }
  void Stop() override {
    mPlaying = false;
    gst_element_set_state(mPipeline, GST_STATE_PAUSED);
  }
  void GoToBeginning() override { SetTime(0); }
  void ShowPoster() override { SetTime(0); }
  void PlayPreview() override {
    SetTime(0);
    Start();
  }
  bool IsDone() override { return mDone; }
  bool IsPlaying() const override { return mPlaying; }

  // Both parts return at once when nothing waits. An error ends the movie just as the end of the
  // stream does, so a caller waiting for IsDone does not wait for ever.
  void Task() override {
    GstRef<GstBus> bus(gst_element_get_bus(mPipeline));
    while (GstMessage* m = gst_bus_pop(bus.p)) {
      switch (GST_MESSAGE_TYPE(m)) {
        case GST_MESSAGE_EOS:
        case GST_MESSAGE_ERROR:
          mDone = true;
          mPlaying = false;
          break;
        default: break;
      }
      gst_message_unref(m);
    }
    // Takes every waiting frame, so the newest is the one left in mFrame.
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(mSink), 0)) {
      take(sample);
      gst_sample_unref(sample);
    }
  }

  int16_t GetVolume() const override { return mVolume; }
  void SetVolume(int16_t v) override {
    mVolume = v;
    // 256 is full volume, so 128 gives 0.5. A negative value mutes, whatever its size.
    g_object_set(mPipeline, "volume", v > 0 ? v / 256.0 : 0.0, "mute", v < 0 ? TRUE : FALSE, nullptr);
  }

  void Draw(const Rect& r) override {
    if (mFrame.width <= 0 || mFrame.height <= 0 || EmptyRect(r)) return;
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    // CopyBits colours its result with the port's fore and back colours; black on white leaves the
    // frame's own colours unchanged. The port's colours are put back afterwards.
    RGBForeColor(kBlackColor);
    RGBBackColor(kWhiteColor);
    CopyBits(&mFrame, GetPortPixMap(CurrentPort()), mFrame.bounds, r, srcCopy, nullptr);
    RGBForeColor(fore);
    RGBBackColor(back);
  }

 private:
  // A frame of BGRx pixels: 0x00RRGGBB words on this little-endian host.
  void take(GstSample* sample) {
    // The caps and buffer belong to the sample, which the caller releases, so they are not
    // released here.
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer) return;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    int w = 0, h = 0;
    if (!gst_structure_get_int(s, "width", &w) || !gst_structure_get_int(s, "height", &h)) return;
    // The box has 16-bit coordinates, hence 32767; the product is taken in 64 bits so that it
    // cannot overflow before the comparison.
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767 || int64_t(w) * h > kMaxGWorldPixels) return;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    const std::size_t stride = std::size_t(w) * 4;  // BGRx rows are whole words
    // A buffer too short for its stated size is passed over, and the previous frame and box stay.
    if (map.size >= stride * std::size_t(h)) {
      mFrame.resize(w, h);
      mFrame.bounds = MakeRect(0, 0, int16_t(w), int16_t(h));
      for (int y = 0; y < h; ++y) {
        const guint8* p = map.data + std::size_t(y) * stride;
        uint32_t* row = mFrame.row(y);
        // The bytes 10 20 30 in hexadecimal are blue, green and red, and become 0x00302010; the
        // fourth byte is ignored.
        for (int x = 0; x < w; ++x, p += 4) row[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      }
      mBox = MakeRect(0, 0, int16_t(w), int16_t(h));
    }
    gst_buffer_unmap(buffer, &map);
  }

  GstElement* mPipeline = nullptr;
  GstElement* mSink = nullptr;  // owned by the pipeline
  Rect mBox{};
  int32_t mDuration = 0;
  bool mDone = false;
  bool mPlaying = false;
  int16_t mVolume = 0x0100;
  PixMap mFrame;
};

class GstMediaSystem : public MediaSystem {
 public:
  // out is set only on success; a movie that failed to open is destroyed on return.
  OSErr OpenMovie(const std::string& path, std::unique_ptr<MediaMovie>& out) override {
    // Only a regular file is handed over: the engine would wait for ever
    // in opening a FIFO.
    const int fd = open_regular_file(path);
    if (fd < 0) return fnfErr;
    ::close(fd);
    // GStreamer starts with the first movie opened.
    static const bool started = [] {
      GError* error = nullptr;
      const bool ok = gst_init_check(nullptr, nullptr, &error);
      if (error) g_error_free(error);
      return ok;
    }();
    // The start is tried once per process and its result kept, so after a failure each later call
    // ends here too.
    if (!started) return noMovieFound;
    auto movie = std::make_unique<GstMovie>();
    if (OSErr e = movie->Open(path); e != noErr) return e;
    out = std::move(movie);
    return noErr;
  }
};

}  // namespace

// The one system is made at the first call and shared by all callers, who must not delete it.
MediaSystem* GStreamerMediaSystem() {
  static GstMediaSystem system;
  return &system;
}

}  // namespace zolt
