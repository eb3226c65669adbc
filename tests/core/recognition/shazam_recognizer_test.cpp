// The recogniser over real decoded windows, with a scripted recognition
// service (matches per window, silent sessions, errors) and a clock the test
// moves, so that every path of the race between windows, timer and
// cancellation runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "recognition/shazam_recognizer.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"
#include "testlib/audio_tools.h"
#include "testlib/log_capture.h"
#include "testlib/manual_clock.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

// Drives the recogniser over decoded clips while ScriptedService plays the recognition service.
// Each Generator takes the next window number, records the sound it is fed and writes the number
// into the signature; Session reads it back and gives the Answer scripted for that window. Silent
// and late answers keep only a weak delegate, so a request may end before them. The recogniser's,
// the test's and helper threads share the service's records under one mutex. Tests set script and
// hooks before the request they concern, then compare hints, windows asked and log lines.
enum class Answer { noMatch, match, emptyMatch, error, silent, later };

// What one window's generator was fed.
struct WindowRecord {
  std::int64_t frames = 0;
  int buffers = 0;
  std::int64_t largestBuffer = 0;
  std::optional<float> firstSample;
};

// Gives every window a song of its own, so a hint shows which window it came from. Numbers no
// window has, 99 and those from 101 up, mark answers that should not become hints.
MatchedMediaItem songOfWindow(int window) {
  const std::string n = std::to_string(window);
  return {"Song " + n, "Artist " + n, "ISRC" + n, "https://music.example/" + n};
}

// The scripted service: one generator per window records what it got; one
// session per signature answers as the script says for that window.
class ScriptedService : public std::enable_shared_from_this<ScriptedService> {
 public:
  std::map<int, Answer> script;              // windows not named: no match
  std::optional<int> rejectBuffersOfWindow;  // its generator throws
  // Runs before the session exists, so a test can cancel at exactly that point.
  std::function<void()> onMakeSession;

  ShazamRecognizer recognizer(Clock& clock) {
    // Both factories share ownership of the service, so it lives as long as they do.
    // shared_from_this needs the service to be held by a shared_ptr already.
    auto self = shared_from_this();
    return ShazamRecognizer([self] { return std::make_unique<Generator>(self); },
                            [self] {
                              if (self->onMakeSession) self->onMakeSession();
                              return std::make_shared<Session>(self);
                            },
                            clock);
  }

  std::vector<int> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  std::vector<WindowRecord> windows() {
    std::lock_guard lock(mutex_);
    return windows_;
  }
  int liveSessions() const { return liveSessions_; }

  // Runs `work` on a thread of its own (joined by joinLater).
  void startLater(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    later_.emplace_back(std::move(work));
  }
  void joinLater() {
    std::vector<std::thread> threads;
    {
      // The threads are taken out under the lock but joined without it, so one that still needs
      // the mutex can finish. A test that starts late work has to call this: destroying a
      // std::thread that was not joined ends the program.
      std::lock_guard lock(mutex_);
      threads.swap(later_);
    }
    for (std::thread& t : threads) t.join();
  }

  // Waits until a silent window has been asked; its delegate is kept.
  void waitForSilent() {
    std::unique_lock lock(mutex_);
    // The flag is checked under the lock, so a window asked before the wait began is not missed.
    changed_.wait(lock, [&] { return silentAsked_; });
  }
  // Answers the silent window late (when nobody may wait any more).
  void answerSilent() {
    std::weak_ptr<RecognitionSessionDelegate> delegate;
    {
      std::lock_guard lock(mutex_);
      // Only the copy is made under the lock. The callback runs recogniser code, and should that
      // come back to the service it would block on a mutex this thread already holds.
      delegate = silentDelegate_;
    }
    if (const auto d = delegate.lock()) d->didFind({{songOfWindow(99)}});
  }

 private:
  class Generator final : public SignatureGenerator {
   public:
    explicit Generator(std::shared_ptr<ScriptedService> s) : s_(std::move(s)) {
      std::lock_guard lock(s_->mutex_);
      // The number is the order of construction, counted from 1 and across every request made of
      // this service; the record of a window sits at index window_ - 1.
      s_->windows_.emplace_back();
      window_ = static_cast<int>(s_->windows_.size());
    }
    void append(const PcmBuffer& buffer) override {
      // An empty optional equals no number, so nothing is rejected unless a test names a window.
      if (s_->rejectBuffersOfWindow == window_) throw std::runtime_error("rejected");
      rate_ = buffer.sampleRate;
      std::lock_guard lock(s_->mutex_);
      WindowRecord& r = s_->windows_[window_ - 1];
      if (!r.firstSample && !buffer.samples.empty()) r.firstSample = buffer.samples.front();
      r.frames += buffer.frameLength;
      ++r.buffers;
      r.largestBuffer = std::max(r.largestBuffer, buffer.frameLength);
    }
    AudioSignature signature() override {
      std::lock_guard lock(s_->mutex_);
      const std::int64_t frames = s_->windows_[window_ - 1].frames;
      // 88000 frames at 8000 Hz give 11.0 s. A generator that was fed nothing has rate 0 and
      // reports 0 s instead of dividing by it.
      return {rate_ ? static_cast<double>(frames) / rate_ : 0,
              {static_cast<std::uint8_t>(window_)}};
    }

   private:
    std::shared_ptr<ScriptedService> s_;
    int window_ = 0;
    int rate_ = 0;
  };

  class Session final : public RecognitionSession {
   public:
    explicit Session(std::shared_ptr<ScriptedService> s) : s_(std::move(s)) { ++s_->liveSessions_; }
    ~Session() override { --s_->liveSessions_; }
    void match(const AudioSignature& signature,
               std::weak_ptr<RecognitionSessionDelegate> delegate) override {
      const int window = signature.data.at(0);
      Answer answer = Answer::noMatch;
      {
        // The lock ends before the answer is given: startLater takes the same mutex, and a
        // delegate may lead back here.
        std::lock_guard lock(s_->mutex_);
        s_->asked_.push_back(window);
        if (const auto it = s_->script.find(window); it != s_->script.end()) answer = it->second;
        if (answer == Answer::silent) {
          // Stored under the same lock as the flag, so whoever waitForSilent wakes finds the
          // delegate in place.
          s_->silentDelegate_ = delegate;
          s_->silentAsked_ = true;
          s_->changed_.notify_all();
        }
      }
      // Held through the call so the delegate cannot go away during it. The immediate answers use
      // it unchecked: the caller must keep its delegate alive while match runs.
      const auto d = delegate.lock();
      switch (answer) {
        case Answer::noMatch:
          d->didNotFindMatch(signature, std::nullopt);
          break;
        case Answer::match:
          d->didFind({{songOfWindow(window), songOfWindow(window + 100)}});
          break;
        case Answer::emptyMatch:
          d->didFind({{MatchedMediaItem{}}});
          break;
        case Answer::error:
          d->didNotFindMatch(signature, RecognitionError{"com.shazam", 202, "Signature too short"});
          break;
        case Answer::silent:
          break;
        case Answer::later:
          // From another thread, while the match may be cancelled.
          s_->startLater([delegate, window] {
            // By now the match may be over and the delegate gone; then the answer is dropped.
            if (const auto late = delegate.lock()) late->didFind({{songOfWindow(window)}});
          });
          break;
      }
    }

   private:
    std::shared_ptr<ScriptedService> s_;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> asked_;
  std::vector<WindowRecord> windows_;
  std::weak_ptr<RecognitionSessionDelegate> silentDelegate_;
  bool silentAsked_ = false;
  // Atomic because sessions come and go without the mutex.
  std::atomic<int> liveSessions_{0};
  std::vector<std::thread> later_;
};

ShazamHint hintOfWindow(int window) {
  const MatchedMediaItem item = songOfWindow(window);
  return {item.title, item.artist, item.isrc, item.appleMusicURL};
}

class ShazamRecognizerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = new test::TempDir(); }
  static void TearDownTestSuite() { delete dir_; }
  // A 200-second song: windows at 15, 73, 131 and 189 s. Made once, when a
  // test first needs it.
  static std::string song() {
    const std::string path = dir_->file("song.wav");
    // A function's static is initialised once, so later tests reuse the file and its result; the
    // directory has to be shared by the suite for the file to still be there.
    static const bool made = test::makeRamp(path, 200, 8000);
    EXPECT_TRUE(made);
    return path;
  }

  // GoogleTest builds a fixture per test, so window numbers, clock and log start afresh in each.
  std::shared_ptr<ScriptedService> service_ = std::make_shared<ScriptedService>();
  test::ManualClock clock_;
  test::LogCapture log_;
  static test::TempDir* dir_;
};
test::TempDir* ShazamRecognizerTest::dir_ = nullptr;

TEST_F(ShazamRecognizerTest, WindowsAreDecodedWhereThePlanPutsThem) {
  const auto hints = service_->recognizer(clock_).hintsWithTimeout(song(), 2);
  EXPECT_TRUE(hints.empty());
  const auto windows = service_->windows();
  const double starts[] = {15, 73, 131, 189};
  ASSERT_EQ(windows.size(), 4u);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    SCOPED_TRACE(i);
    // 11 s at 8000 Hz make 88000 frames in each window, even the last, which starts at 189 s and
    // ends with the song at 200 s.
    EXPECT_EQ(windows[i].frames, 11 * 8000);
    EXPECT_LE(windows[i].largestBuffer, ShazamRecognizer::signatureBufferFrames);
    ASSERT_TRUE(windows[i].firstSample.has_value());
    // Each sample holds its own time / 256, to 16 bits.
    EXPECT_NEAR(*windows[i].firstSample * 256, starts[i], 0.01);
  }
  EXPECT_EQ(service_->asked(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(log_.messages(Log::Level::Default),
            (std::vector<std::string>{
                "windows song.wav: total=200.000000s -> 4 sig(s) dur=[11.0,11.0,11.0,11.0]",
                "NO MATCH song.wav: all windows exhausted"}));
}

TEST_F(ShazamRecognizerTest, ShortClipsGiveOneWindowOrNone) {
  const std::string ten = dir_->file("ten.wav");
  const std::string blip = dir_->file("blip.wav");
  ASSERT_TRUE(test::makeRamp(ten, 10, 8000));
  ASSERT_TRUE(test::makeRamp(blip, 2.5, 8000));
  const ShazamRecognizer recognizer = service_->recognizer(clock_);

  recognizer.hintsWithTimeout(ten, 2);
  ASSERT_EQ(service_->windows().size(), 1u);
  // Shorter than one window of 11 s, the clip is heard whole from its start.
  EXPECT_EQ(service_->windows()[0].frames, 10 * 8000);
  EXPECT_EQ(service_->windows()[0].firstSample, 0.0f);
  EXPECT_EQ(service_->asked(), std::vector<int>{1});

  // Its signature is under 3 s: dropped, nothing asked.
  recognizer.hintsWithTimeout(blip, 2);
  EXPECT_EQ(service_->asked(), std::vector<int>{1});
  const auto lines = log_.messages(Log::Level::Default);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "windows blip.wav: total=2.500000s -> 0 sig(s) dur=[]");
  EXPECT_EQ(lines[3], "NO MATCH blip.wav: all windows exhausted");
}

TEST_F(ShazamRecognizerTest, AnswersMatchingWindowsInOrderUpToTheLimit) {
  service_->script = {{1, Answer::match}, {3, Answer::match}, {4, Answer::match}};
  auto recognizer = service_->recognizer(clock_);
  EXPECT_EQ(recognizer.hints(song()), (std::vector<ShazamHint>{hintOfWindow(1), hintOfWindow(3)}));
  EXPECT_EQ(service_->asked(), (std::vector<int>{1, 2, 3})) << "window 4 is not asked";
  EXPECT_EQ(service_->liveSessions(), 0);
  const auto lines = log_.messages(Log::Level::Default);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "MATCH song.wav: title=Song 1 artist=Artist 1 isrc=ISRC1");
  EXPECT_EQ(lines[2], "MATCH song.wav: title=Song 3 artist=Artist 3 isrc=ISRC3");

  // A new service per part, since a service keeps counting windows from one request to the next
  // and its script would no longer fit.
  const auto only = std::make_shared<ScriptedService>();
  only->script = {{2, Answer::match}};
  EXPECT_EQ(only->recognizer(clock_).hints(song()), std::vector<ShazamHint>{hintOfWindow(2)});

  const auto one = std::make_shared<ScriptedService>();
  one->script = {{2, Answer::match}, {3, Answer::match}};
  EXPECT_EQ(one->recognizer(clock_).recognize(song()), hintOfWindow(2));
  EXPECT_EQ(one->asked(), (std::vector<int>{1, 2}));
  // The log runs on through all three requests: three lines from the first, two from the second,
  // so the start line of the third is at index 5.
  EXPECT_EQ(log_.messages(Log::Level::Default).at(lines.size() + 2), "recognize START song.wav");
}

TEST_F(ShazamRecognizerTest, EmptyMatchesAndServiceErrors) {
  // A match without fields is still a hint; a service error is no match.
  service_->script = {{1, Answer::error}, {2, Answer::emptyMatch}};
  const auto hints = service_->recognizer(clock_).hintsWithTimeout(song(), 2);
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0], ShazamHint{});
  EXPECT_TRUE(hints[0].isEmpty());
  EXPECT_EQ(log_.messages(Log::Level::Error),
            std::vector<std::string>{
                "didNotFindMatch dur=11.000000s com.shazam:202 Signature too short"});
  EXPECT_EQ(log_.messages(Log::Level::Default).at(1),
            "MATCH song.wav: title=nil artist=nil isrc=nil");
}

TEST_F(ShazamRecognizerTest, TheTimerWinsWhileTheServiceIsSilent) {
  // Window 1 matched, window 2 still pending at 20 s: no hints at all.
  service_->script = {{1, Answer::match}, {2, Answer::silent}};
  const ShazamRecognizer recognizer = service_->recognizer(clock_);
  auto answer =
      std::async(std::launch::async, [&] { return recognizer.hintsWithTimeout(song(), 2); });
  service_->waitForSilent();
  // Time may move only once the timer sleeps on the clock; the real 50 ms after it show that the
  // request waits while the clock stands still.
  clock_.waitForSleepers(1);
  ASSERT_EQ(answer.wait_for(50ms), std::future_status::timeout);
  clock_.advance(ShazamRecognizer::timeoutSeconds);
  EXPECT_TRUE(answer.get().empty());
  EXPECT_EQ(service_->asked(), (std::vector<int>{1, 2}));
  EXPECT_EQ(service_->liveSessions(), 0) << "the silent session is let go";
  service_->answerSilent();  // too late: nobody waits, nothing happens
}

TEST_F(ShazamRecognizerTest, CancellingTheCallerEndsAPendingMatch) {
  service_->script = {{1, Answer::match}, {2, Answer::silent}};
  const ShazamRecognizer recognizer = service_->recognizer(clock_);
  std::stop_source caller;
  auto answer = std::async(std::launch::async, [&] {
    const CancellationScope scope(caller.get_token());
    return recognizer.hintsWithTimeout(song(), 2);
  });
  service_->waitForSilent();
  // The clock is never moved here, so nothing but this stop can end the silent match.
  caller.request_stop();
  const auto hints = answer.get();
  // Whichever child ended first answers: the timer with nothing, the
  // windows with the hint found before.
  EXPECT_TRUE(hints.empty() || hints == std::vector<ShazamHint>{hintOfWindow(1)});
  EXPECT_EQ(service_->asked(), (std::vector<int>{1, 2})) << "no window after the cancellation";
  EXPECT_EQ(service_->liveSessions(), 0);
}

TEST_F(ShazamRecognizerTest, ACancellationBeforeTheSessionIsStoredIsNotLost) {
  // The caller is cancelled while the session for window 2 is being made:
  // the handler runs before anything waits. That session must not be asked,
  // and the request must still end.
  service_->script = {{1, Answer::match}, {2, Answer::silent}};
  std::stop_source caller;
  int made = 0;
  service_->onMakeSession = [&] {
    // The first session is for window 1; the second call cancels before window 2 has its session.
    if (++made == 2) caller.request_stop();
  };
  const ShazamRecognizer recognizer = service_->recognizer(clock_);
  auto answer = std::async(std::launch::async, [&] {
    const CancellationScope scope(caller.get_token());
    return recognizer.hintsWithTimeout(song(), 2);
  });
  // Window 2 is scripted as silent and the clock stands still, so a lost cancellation would leave
  // the request waiting; the limit of 30 real seconds makes that show.
  ASSERT_EQ(answer.wait_for(30s), std::future_status::ready) << "the request hangs";
  const auto hints = answer.get();
  EXPECT_TRUE(hints.empty() || hints == std::vector<ShazamHint>{hintOfWindow(1)});
  EXPECT_EQ(service_->asked(), std::vector<int>{1});
}

TEST_F(ShazamRecognizerTest, AnAnswerRacingTheCancellationResumesOnce) {
  const std::string clip = dir_->file("clip.wav");
  ASSERT_TRUE(test::makeRamp(clip, 5, 8000));
  // One thread cancels and another answers the only window, and either may come first; repeating
  // gives both orders a chance, so one hint and none are both right.
  for (int round = 0; round < 20; ++round) {
    const auto service = std::make_shared<ScriptedService>();
    service->script = {{1, Answer::later}};
    std::stop_source caller;
    service->onMakeSession = [&] { service->startLater([&caller] { caller.request_stop(); }); };
    const ShazamRecognizer recognizer = service->recognizer(clock_);
    std::vector<ShazamHint> hints;
    {
      const CancellationScope scope(caller.get_token());
      hints = recognizer.hintsWithTimeout(clip, 1);
    }
    // The stopping thread refers to caller, which ends with the round, so it must be joined first.
    service->joinLater();
    EXPECT_LE(hints.size(), 1u);
  }
}

TEST_F(ShazamRecognizerTest, FailuresToOpenOrSignTheSound) {
  const std::string text = dir_->file("notes.wav");
  test::writeFile(text, std::string(3000, 'n'));
  const ShazamRecognizer recognizer = service_->recognizer(clock_);
  EXPECT_THROW(recognizer.hintsWithTimeout(text, 2), OrvellionError);
  EXPECT_THROW(recognizer.hintsWithTimeout(dir_->file("missing.wav"), 2), OrvellionError);
  const auto errors = log_.messages(Log::Level::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_TRUE(errors[0].starts_with("AVAudioFile open FAILED notes.wav: ")) << errors[0];
  EXPECT_TRUE(errors[1].starts_with("AVAudioFile open FAILED missing.wav: ")) << errors[1];

  // The signature of window 1 is made before window 2 fails, yet it is not sent, and the
  // generator's error reaches the caller as a std::runtime_error.
  service_->rejectBuffersOfWindow = 2;
  EXPECT_THROW(recognizer.hints(song()), std::runtime_error);
  EXPECT_TRUE(service_->asked().empty()) << "signatures are made before any is asked";
}

TEST_F(ShazamRecognizerTest, OnLinuxNothingIsHeard) {
  const std::string clip = dir_->file("linux.wav");
  ASSERT_TRUE(test::makeRamp(clip, 30, 8000));
  // Built without factories or clock. The clip is still decoded and its one window signed, as the
  // log shows; only the answer stays empty.
  ShazamRecognizer recognizer;
  EXPECT_TRUE(recognizer.hints(clip).empty());
  EXPECT_EQ(recognizer.recognize(clip), std::nullopt);
  const auto lines = log_.messages(Log::Level::Default);
  EXPECT_EQ(lines.front(), "windows linux.wav: total=30.000000s -> 1 sig(s) dur=[11.0]");
}

}  // namespace
}  // namespace orv
