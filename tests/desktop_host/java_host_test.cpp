// ShortText and ShowSysDialog as the game calls them through the bridge, the
// dialog's buttons, and where the answer goes.
#include "java_host.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/label.h"
#include "engine/layer.h"
#include "engine/sdl/offscreen.h"
#include "engine_test_env.h"
#include "host_overlay.h"

namespace {
// Both exported callbacks append here, so a test can read which answer reached the game's side and
// how many times. The list is global to the process, so it has to be emptied before each use.
std::vector<std::string> gAnswers;
}

// What the game library provides; these replace the host's weak defaults.
extern "C" JNIEXPORT void JNICALL BORRELS_JNI_CALLBACK(OnNegative)(JNIEnv*, jclass) {
  gAnswers.push_back("negative");
}
extern "C" JNIEXPORT void JNICALL BORRELS_JNI_CALLBACK(OnPositive)(JNIEnv*, jclass) {
  gAnswers.push_back("positive");
}

namespace {

using namespace engine;
using host::PointerPhase;

Vec2 centre(const Rect& r) {
  return Vec2(r.minX() + r.size.width / 2, r.minY() + r.size.height / 2);
}

// Joins a JavaHost to an overlay and an offscreen canvas, so that one bridge call can be followed
// from the method lookup to the picture and the answer.
class JavaHostTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gAnswers.clear();
    overlay.setFont(kDefaultFontFile);
    // Text is measured with the renderer that also draws it, so layout and picture agree. The
    // lambda captures this and is valid only while the fixture lives.
    overlay.setMeasure([this](const TextRun& r) { return canvas.renderer().measureText(r); });
  }
  // Looks the method up before calling it. A failed ASSERT leaves only this helper, so the calling
  // test carries on and its later checks may fail as well.
  void call(const char* method, const char* sig, const std::vector<std::string>& args) {
    JavaBridge* b = JavaBridge::current();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->findStaticMethod(BORRELS_JNI_CLASS, method, sig));
    b->callStaticVoidMethod(BORRELS_JNI_CLASS, method, sig, args);
  }
  void click(const Vec2& p) {
    overlay.pointer(PointerPhase::Down, p);
    overlay.pointer(PointerPhase::Up, p);
  }
  // The scene (a blue background) with the overlay drawn over it.
  void draw(const std::string& name) {
    canvas.drawScene();
    overlay.draw(canvas.renderer());
    mkdir(BORRELS_PICTURE_DIR, 0755);
    canvas.savePng(std::string(BORRELS_PICTURE_DIR) + "/" + name + ".png");
  }
  OffscreenCanvas canvas{640, 960};
  host::HostOverlay overlay;
  // Built from overlay, so overlay must be declared before it; members are destroyed in reverse
  // order, which lets the overlay outlive its user.
  host::JavaHost java{overlay};
};

TEST_F(JavaHostTest, OffersBothMethodsOnTheGameClassOnly) {
  JavaBridge* b = JavaBridge::current();
  EXPECT_TRUE(
      b->findStaticMethod("com/vontra/borrels/BorrelJni", "ShortText", "(Ljava/lang/String;)V"));
  EXPECT_TRUE(b->findStaticMethod(
      "com/vontra/borrels/BorrelJni", "ShowSysDialog",
      "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"));
  // The signature takes part in the match: a known class and name with (I)V is still refused.
  EXPECT_FALSE(b->findStaticMethod("com/vontra/borrels/BorrelJni", "ShortText", "(I)V"));
  EXPECT_FALSE(b->findStaticMethod("com/other/Jni", "ShortText", "(Ljava/lang/String;)V"));
}

TEST_F(JavaHostTest, ToastShowsOverTheGameThenFades) {
  Director::instance().runWithScene([] {
    Scene* s = Scene::create();
    s->addChild(LayerColor::create(Color4B(0, 0, 200, 255)));
    return s;
  }());
  frame();
  call(BORRELS_JNI_SHORTTEXT, BORRELS_JNI_SHORTTEXT_SIG, {"Saved!"});
  EXPECT_TRUE(overlay.isToastVisible());
  EXPECT_EQ(overlay.toastText(), "Saved!");
  draw("toast");
  // The dark box near the bottom covers the blue there, not in the middle.
  Color4B low = canvas.pixelAtDesign(Vec2(320, 114)), mid = canvas.pixelAtDesign(Vec2(320, 480));
  // The background's blue is 200, so a value under 100 shows that the box takes away more than
  // half of it, while exactly 200 at mid-screen means nothing was drawn there.
  EXPECT_LT(low.b, 100);
  EXPECT_EQ(mid.b, 200);
  // The two steps add up: the toast is still up at 1.9 and gone by 1.9 + 0.6 = 2.5.
  overlay.update(1.9f);
  EXPECT_TRUE(overlay.isToastVisible());
  overlay.update(0.6f);
  EXPECT_FALSE(overlay.isToastVisible());
}

TEST_F(JavaHostTest, DialogButtonsAnswerThroughTheExportedCallbacks) {
  struct Case {
    bool positive;
    const char* answer;
  };
  for (const Case& c : {Case{true, "positive"}, Case{false, "negative"}}) {
    // The first pass leaves "positive" in the list, and the comparison below expects exactly one
    // answer.
    gAnswers.clear();
    call(BORRELS_JNI_SHOWSYSDIALOG, BORRELS_JNI_SHOWSYSDIALOG_SIG,
         {"Title", "Message", "Yes", "No"});
    ASSERT_TRUE(overlay.isDialogOpen());
    EXPECT_EQ(overlay.dialog().title, "Title");
    EXPECT_EQ(overlay.dialog().message, "Message");
    EXPECT_EQ(overlay.dialog().positive, "Yes");
    EXPECT_EQ(overlay.dialog().negative, "No");
    draw(std::string("dialog-") + c.answer);
    // Clicks beside the buttons are taken (modal) but answer nothing.
    EXPECT_TRUE(overlay.pointer(PointerPhase::Down, Vec2(20, 20)));
    EXPECT_TRUE(overlay.pointer(PointerPhase::Up, Vec2(20, 20)));
    EXPECT_TRUE(gAnswers.empty());
    click(centre(c.positive ? overlay.positiveButton() : overlay.negativeButton()));
    EXPECT_FALSE(overlay.isDialogOpen());
    // Comparing the whole list also catches an answer that is sent twice.
    EXPECT_EQ(gAnswers, std::vector<std::string>{c.answer});
    EXPECT_FALSE(overlay.pointer(PointerPhase::Down, Vec2(20, 20)));  // the game's again
  }
}

TEST_F(JavaHostTest, APressDraggedOffItsButtonDoesNotAnswer) {
  call(BORRELS_JNI_SHOWSYSDIALOG, BORRELS_JNI_SHOWSYSDIALOG_SIG, {"T", "M", "", ""});
  EXPECT_EQ(overlay.dialog().positive, "OK");
  EXPECT_EQ(overlay.dialog().negative, "Cancel");
  Vec2 yes = centre(overlay.positiveButton()), no = centre(overlay.negativeButton());
  // The press starts on one button and ends on the other. Neither may answer, and the dialog has
  // to stay open for the steps that follow.
  overlay.pointer(PointerPhase::Down, yes);
  overlay.pointer(PointerPhase::Move, no);
  overlay.pointer(PointerPhase::Up, no);
  EXPECT_TRUE(overlay.isDialogOpen());
  EXPECT_TRUE(gAnswers.empty());
  overlay.pointer(PointerPhase::Down, yes);
  // A cancelled press must not count as a click even though it ends on the button where it began.
  overlay.pointer(PointerPhase::Cancel, yes);
  EXPECT_TRUE(overlay.isDialogOpen());
  // The back key answers negative.
  EXPECT_TRUE(overlay.backKey());
  EXPECT_EQ(gAnswers, std::vector<std::string>{"negative"});
  // The dialog has been answered, so the overlay no longer takes the key.
  EXPECT_FALSE(overlay.backKey());
}

TEST_F(JavaHostTest, ButtonsLieInsideTheDesignAreaAndApart) {
  call(BORRELS_JNI_SHOWSYSDIALOG, BORRELS_JNI_SHOWSYSDIALOG_SIG,
       {"A long title that needs more than one line to be shown in full",
        "And a message long enough to wrap over several lines of the dialog box, as game texts do.",
        "Positive", "Negative"});
  Rect yes = overlay.positiveButton(), no = overlay.negativeButton();
  // Negative sits on the left and positive on the right; the strict comparison also refuses edges
  // that touch.
  EXPECT_GT(yes.minX(), no.maxX());
  for (const Rect& r : {yes, no}) {
    EXPECT_GE(r.minX(), 0);
    EXPECT_LE(r.maxX(), 640);
    EXPECT_GE(r.minY(), 0);
    EXPECT_LE(r.maxY(), 960);
  }
  draw("dialog-long");
}

}  // namespace
