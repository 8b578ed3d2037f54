// A Movie over the real media back end (GStreamer) on the off-screen host:
// the test makes a short sound file with GStreamer's own test source; the
// Movie opens it, plays it to its end (the sound going to a silent sink
// where there is no device) and queues onStop, with the position then at
// the end; a position set before reads back as set.
#include <gst/gst.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "forms/media_player.h"
#include "platform/gst_media.h"
#include "support/bounded_child.h"
#include "support/tempdir.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

// Runs a GStreamer pipeline to its end; false on an error.
bool Make(const std::string& description) {
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (error) g_error_free(error);
  if (!pipeline) return false;
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* m =
      gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return ok;
}

using MovieMedia = ControlFixture;

TEST_F(MovieMedia, AGeneratedSoundPlaysToItsEndAndQueuesOnStop) {
  ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
  TempDir tmp;
  const std::string sound = tmp.file("tone.wav");
  // A quarter of a second of tone.
  ASSERT_TRUE(Make("audiotestsrc num-buffers=11 samplesperbuffer=1024 ! audio/x-raw,rate=44100,channels=1 ! "
                   "audioconvert ! wavenc ! filesink location=" + sound));
  SetMediaSystem(GStreamerMediaSystem());
  open_form();
  ASSERT_EQ(make("F.M", "Movie", {text("style"), I(1)}), 0);
  QwiObj* o = find("F.M");
  ASSERT_EQ(o->AddCallback(21, text("X").data()), 0);
  ASSERT_EQ(set(o, "file", text(sound)), 0);
  ASSERT_EQ(get(o, "range"), 0);
  const std::vector<int32_t> range = got_ints();
  ASSERT_EQ(range.size(), 2u);
  EXPECT_GT(range[1], 0);
  EXPECT_EQ(read_int(o, "playing"), 0);
  // A place set reads back at once (the seek has settled): half-way the
  // sound reads as part played, at 0 as not played.
  for (const int32_t at : {range[1] / 2, range[1] / 4, 0}) {
    ASSERT_EQ(set(o, "position", I(at)), 0);
    EXPECT_EQ(read_int(o, "position"), at);
    EXPECT_EQ(read_int(o, "playing"), at == 0 ? 0 : 1) << at;
  }
  EXPECT_EQ(read_int(o, "play"), 1);
  // The player takes its time from the event loop: run it until the end
  // is reported, within a generous bound.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (queued().empty() && std::chrono::steady_clock::now() < limit) {
    LPeriodical::DevoteTimeToRepeaters(EventRecord{});
    Run();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{21, o->event_handle}}));
  EXPECT_EQ(read_int(o, "playing"), 2);
  EXPECT_EQ(read_int(o, "play"), 2);
  o->DeleteYourself();
  SetMediaSystem(nullptr);
}

TEST_F(MovieMedia, AFileThatIsNotRegularIsNotHandedToTheEngine) {
  // The engine would wait for ever to open a FIFO: the Movie answers its
  // file error at once (a child tries, so that a wait fails the test).
  TempDir tmp;
  const std::string fifo = tmp.file("pipe.mov");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  SetMediaSystem(GStreamerMediaSystem());
  open_form();
  ASSERT_EQ(make("F.M", "Movie"), 0);
  QwiObj* o = find("F.M");
  for (const std::string& path : {fifo, std::string("/dev/zero")})
    EXPECT_EQ(run_bounded([&] { return set(o, "file", text(path)); }), 68) << path;
  o->DeleteYourself();
  SetMediaSystem(nullptr);
}

}  // namespace
}  // namespace zolt::test
