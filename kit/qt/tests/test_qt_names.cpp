// Tests of names and texts on the Qt backend, offscreen: a file's name is bytes, which Qt's
// selectors show in a form that gives no byte back that is not UTF-8 (é of Latin-1, 0xE9).
// The file offered and the folders the kit knows keep their bytes through every selector; an
// answer Qt cannot give back is refused in a box that names the file, and the selector stays;
// titles, fields and text windows show a text as the kit shows it and keep the bytes of what
// the user left of it; the viewer is given a file by its bytes.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "kit/demo/demo.hpp"
#include "kit/dialogs.hpp"
#include "kit/processes.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_names.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/texts.hpp"
#include "kit/windows.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace {

namespace fs = std::filesystem;

// Documents handed to the viewer land here.
class File_Viewer : public QObject {
  Q_OBJECT
 public:
  std::vector<QByteArray> Shown;
 public slots:
  void Show(const QUrl& url) { Shown.push_back(url.toEncoded()); }
};

std::string Read_All(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// A folder of files named as an older system names them: "caf\xE9 d" (not UTF-8) holding
/// caf\xE9.red, and "plain" holding caf\xE9.red and b\xE9.red beside a.red.
class Qt_Names : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    root_ = scratch_root::Scratch_Root() / "kit_qt_names";
    fs::remove_all(root_);
    latin1_ = root_ / "caf\xE9 d";
    plain_ = root_ / "plain";
    fs::create_directories(latin1_);
    fs::create_directories(plain_);
    for (const fs::path& f : {latin1_ / "caf\xE9.red", plain_ / "caf\xE9.red", plain_ / "b\xE9.red", plain_ / "a.red"})
      std::ofstream(f) << f.filename().string() << "\n";
    saved_ = fs::current_path();
    fs::current_path(root_);
    kit::Start_Kit(kit::Qt_Backend(), {"kit_demo"});
    kit::Use_Resources(kit_demo::Demo_Resources());
    ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 400, 300, kit::Style_Sizeable, 0}));
  }
  void TearDown() override {
    fs::current_path(saved_);
    kit::Close_Kit();
    QApplication::processEvents();
    fs::remove_all(root_);
  }
  static bool Recorded(const std::string& start) {
    const auto& r = kit::Qt_Record();
    return std::any_of(r.begin(), r.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  }
  fs::path root_, latin1_, plain_, saved_;
};

std::vector<std::string> Save(const std::string& offered) {
  return kit::Ask_File({kit::File_Mode::Save, "Save as", "Instruction files|*.red|", offered, false, false});
}

// The file offered keeps its bytes, in a folder of UTF-8 and in one that is not: Qt can show
// neither as it is, and would save into another file (caf\xEF\xBF\xBD.red) or another folder.
TEST_F(Qt_Names, TheFileOfferedKeepsItsBytesThroughEverySelector) {
  const std::string in_plain = (plain_ / "caf\xE9.red").string(), in_latin1 = (latin1_ / "caf\xE9.red").string();
  kit_qt_test::Replay user({"file", "file", "file", "file", "folder"});
  EXPECT_EQ(Save(in_plain), std::vector<std::string>{in_plain});
  EXPECT_EQ(Save(in_latin1), std::vector<std::string>{in_latin1});
  EXPECT_EQ(kit::Ask_File({kit::File_Mode::Open, "Open", "Instruction files|*.red|", in_plain, false}),
            std::vector<std::string>{in_plain});
  EXPECT_EQ(kit::Ask_File({kit::File_Mode::Open, "Open", "Instruction files|*.red|", in_latin1, false}),
            std::vector<std::string>{in_latin1});
  EXPECT_EQ(kit::Ask_Folder("Folder", latin1_.string()), std::optional<std::string>(latin1_.string()));
  EXPECT_TRUE(user.Done());
  EXPECT_TRUE(user.Failures.empty());
  for (const fs::path& wrong : {plain_ / "caf\xEF\xBF\xBD.red", root_ / "caf\xE9.red", root_ / "caf\xEF\xBF\xBD.red"})
    EXPECT_FALSE(fs::exists(wrong));
}

/// The user at the selector and the boxes in front, a step at a time: each step acts on the
/// modal window in front once it is there: a name typed into the selector's name field and
/// Enter ("/NAME": NAME after the folder the field shows), "cancel" of the selector, or "ok"
/// of a box.
class Steps {
 public:
  explicit Steps(std::vector<QString> steps) : steps_(std::move(steps)) {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  bool Done() const { return next_ >= steps_.size(); }

 private:
  void Tick() {
    if (Done()) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (steps_[next_] == "ok") {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box) return;
      ++next_;
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      return;
    }
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    auto* edit = chooser ? chooser->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!edit) return;
    // The selector puts the name it proposes into its field once it is shown: the user types
    // once it stands still.
    if (chooser != chooser_) {
      chooser_ = chooser;
      shown_.start();
    }
    if (shown_.elapsed() < 300) return;
    if (steps_[next_] == "cancel") {
      ++next_;
      chooser->reject();
      return;
    }
    // A step "/NAME" keeps the folder that the name field shows and puts NAME after it.
    QString text = steps_[next_++];
    if (text.startsWith('/')) text = edit->text().left(edit->text().lastIndexOf('/')) + text;
    edit->setText(text);
    // Enter from a timer of its own: a box the selector shows over itself waits for this one.
    QTimer::singleShot(0, edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
  }
  std::vector<QString> steps_;
  std::size_t next_ = 0;
  QTimer timer_;
  QPointer<QFileDialog> chooser_;
  QElapsedTimer shown_;
};

// A name typed in the folder of the file offered, which Qt cannot enter, goes into that folder;
// a file to open there that is not there is said, and the selector stays.
TEST_F(Qt_Names, ANameTypedInAFolderQtCannotEnterGoesIntoIt) {
  const std::string offered = (latin1_ / "caf\xE9.red").string();
  const Steps save({QString::fromUtf8("/n\xC3\xA9w \xE4\xB8\xAD.red")});
  EXPECT_EQ(Save(offered), std::vector<std::string>{(latin1_ / "n\xC3\xA9w \xE4\xB8\xAD.red").string()});
  EXPECT_TRUE(save.Done());
  const Steps open({"/none.red", "ok", "cancel"});
  EXPECT_TRUE(kit::Ask_File({kit::File_Mode::Open, "Open", "Instruction files|*.red|", offered, false}).empty());
  EXPECT_TRUE(open.Done());
  EXPECT_TRUE(Recorded("box exclamation|Open|" + kit::Escaped_Name((latin1_ / "none.red").string()) + " is not there."));
}

// An answer that Qt shows for bytes it cannot give back is refused with a box that names the
// file by its bytes and says why, while the selector stays for another choice: another file
// than the one offered that Qt shows the same, and a name of U+FFFD that no file has.
TEST_F(Qt_Names, AnAnswerQtCannotGiveBackIsRefusedAndTheSelectorStays) {
  const std::string offered = (plain_ / "a.red").string();
  const Steps user({QString::fromUtf8("b\xEF\xBF\xBD.red"), "ok", QString::fromUtf8("new\xEF\xBF\xBD.red"), "ok", "a.red"});
  EXPECT_EQ(Save(offered), std::vector<std::string>{offered}) << "the third answer, the file offered";
  EXPECT_TRUE(user.Done());
  EXPECT_TRUE(Recorded("box exclamation|Save as|The selector cannot take " + plain_.string() +
                       "/b\\xE9.red: its name is not UTF-8"));
  EXPECT_TRUE(Recorded("box exclamation|Save as|The selector cannot take " + plain_.string() +
                       "/new\xEF\xBF\xBD.red: \xEF\xBF\xBD stands in the selector for bytes"));
  EXPECT_FALSE(fs::exists(plain_ / "b\xEF\xBF\xBD.red"));
  EXPECT_FALSE(fs::exists(plain_ / "new\xEF\xBF\xBD.red"));
}

// What a selector's answer names, of a table of answers against the files of the folders.
TEST_F(Qt_Names, EachAnswerNamesTheBytesOfItsFileOrIsRefused) {
  using kit::qt::Selector_Name;
  const std::string plain = plain_.string(), latin1 = latin1_.string();
  const std::string offered = plain + "/caf\xE9.red";
  struct Case {
    QString Answer;
    std::string Name;  // empty: refused
  } cases[] = {
      {Selector_Name(offered), offered},
      {Selector_Name(plain + "/a.red"), plain + "/a.red"},
      {Selector_Name(plain + "/n\xC3\xA9w.red"), plain + "/n\xC3\xA9w.red"},
      {Selector_Name(latin1), latin1},
      {Selector_Name(latin1 + "/x.red"), latin1 + "/x.red"},
      {Selector_Name(latin1 + "/sub/x.red"), latin1 + "/sub/x.red"},
      {Selector_Name(plain + "/b\xE9.red"), ""},        // another file that shows the same
      {Selector_Name(plain + "/b\xE9x.red"), ""},       // no file of those bytes
      // Within a folder that is not UTF-8 and that the kit does not know: refused.
      {Selector_Name(root_.string() + "/zz\xE8/x.red"), ""},
      {Selector_Name(root_.string() + "/zz\xE7/x.red"), ""},
  };
  fs::create_directories(root_ / "zz\xE8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer.toStdString());
    const kit::qt::Chosen_Name_Type chosen = kit::qt::Chosen_Name(c.Answer, offered, {latin1, plain});
    EXPECT_EQ(chosen.Name, c.Name);
    EXPECT_EQ(chosen.Refusal.empty(), !c.Name.empty()) << chosen.Refusal;
  }
}

// The bytes of what the user left of a text keep, what the user typed is UTF-8.
TEST(Qt_Texts, AnEditedTextKeepsTheBytesOfWhatTheUserLeft) {
  struct Case {
    std::string Before;
    QString Edited;
    std::string After;
  } cases[] = {
      {"caf\xE9 d", QString::fromUtf8("caf\xC3\xA9 d"), "caf\xE9 d"},
      {"caf\xE9 d", QString::fromUtf8("caf\xC3\xA9 dx"), "caf\xE9 dx"},
      {"caf\xE9 d", QString::fromUtf8("/m/caf\xC3\xA9 d"), "/m/caf\xE9 d"},
      {"caf\xE9 d", QString::fromUtf8("caf\xC3\xA9\xE4\xB8\xAD d"), "caf\xE9\xE4\xB8\xAD d"},
      {"caf\xE9 d", QString::fromUtf8("ca d"), "ca d"},
      {"caf\xE9 d", QString(), ""},
      {"\xE4\xB8\xAD\xF0\x9F\x98\x80", QString::fromUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x80!"), "\xE4\xB8\xAD\xF0\x9F\x98\x80!"},
      {"", QString::fromUtf8("n\xC3\xA9w"), "n\xC3\xA9w"},
      {"abab", QString::fromUtf8("abXab"), "abXab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Before + " -> " + c.Edited.toStdString());
    EXPECT_EQ(kit::qt::Edited_Text(c.Before, c.Edited), c.After);
  }
  EXPECT_EQ(kit::qt::Shown("caf\xE9"), QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_EQ(kit::qt::Shown("my \xC3\xA9 \xE4\xB8\xAD"), QString::fromUtf8("my \xC3\xA9 \xE4\xB8\xAD"));
}

// A title, a field and a text window show a name that is not UTF-8 as Latin-1, and what the
// user types keeps its bytes; the viewer is given a file by its bytes.
TEST_F(Qt_Names, TitlesFieldsEditorsAndTheViewerKeepTheBytesOfAName) {
  kit::Set_Window_Title(kit::Main_Window, "caf\xE9.red - demo");
  kit::qt::Refresh();
  EXPECT_EQ(kit::qt::Top_Window(kit::Main_Window)->windowTitle(), QString::fromUtf8("caf\xC3\xA9.red - demo"));
  EXPECT_EQ(kit::Window_Title(kit::Main_Window), "caf\xE9.red - demo");

  ASSERT_TRUE(kit::Load_Dialog(kit_demo::Note));
  kit::Put_Text(kit_demo::Note_Text, latin1_.string());
  ASSERT_TRUE(kit::Show_Dialog(kit_demo::Note, kit::Show_Mode::Modeless));
  kit::qt::Refresh();
  auto* note = qobject_cast<QLineEdit*>(kit::qt::Field_Widget(kit_demo::Note, kit_demo::Note_Text));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), QString::fromStdString(root_.string() + "/caf\xC3\xA9 d"));
  note->setFocus();
  note->end(false);
  QTest::keyClicks(note, "/new");
  kit::Message_Type m;
  kit::Peek_Message(m);
  EXPECT_EQ(kit::Get_Text(kit_demo::Note_Text), latin1_.string() + "/new");

  const fs::path file = latin1_ / "notes.txt";
  std::ofstream(file) << "caf\xE9\n";
  const int32_t editor = kit::Open_Editor(file.string());
  ASSERT_GT(editor, 0);
  kit::qt::Refresh();
  auto* text = qobject_cast<QPlainTextEdit*>(kit::qt::Window_Widget(editor));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toPlainText(), QString::fromUtf8("caf\xC3\xA9\n"));
  text->moveCursor(QTextCursor::End);
  QTest::keyClicks(text, "then");
  kit::Peek_Message(m);
  ASSERT_TRUE(kit::Save_Editor(editor));
  EXPECT_EQ(Read_All(file), "caf\xE9\nthen");

  File_Viewer viewer;
  QDesktopServices::setUrlHandler("file", &viewer, "Show");
  EXPECT_TRUE(kit::Open_Document(file.string()));
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(viewer.Shown.size(), 1u);
  EXPECT_EQ(viewer.Shown[0], QByteArray("file://") + QByteArray::fromStdString(root_.string()) + "/caf%E9%20d/notes.txt");
}

}  // namespace

#include "test_qt_names.moc"
