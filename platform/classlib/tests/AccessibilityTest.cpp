// What a screen reader finds on a form: a frame (or a dialog), its controls
// in reading order whatever order they were made in, labels as text. (A live
// label's news needs a running accessibility bus: the end-to-end suite.)
#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/classlib/Application.h"
#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/StdCtrls.h"

namespace {
class TReadForm : public TForm {
 public:
  TReadForm(TComponent* owner, std::string path) : TForm(owner), path_(std::move(path)) {}
  std::string ClassName() const override { return "TReadForm"; }

 protected:
  std::string DescriptionResource() const override { return path_; }
  void Publish(TPublished&) override {}

 private:
  std::string path_;
};

// Made bottom row first and right to left; a panel holds two more.
const char* const kForm = R"(object frmRead: TReadForm
  ClientWidth = 200
  ClientHeight = 120
  BorderStyle = %s
  Caption = 'Reading'
  object btnLow: TButton
    Left = 4
    Top = 90
    Width = 60
    Height = 25
    Caption = 'Low'
  end
  object lblRight: TLabel
    Left = 100
    Top = 4
    Caption = 'Right'
  end
  object lblLeft: TLabel
    Left = 4
    Top = 4
    Caption = 'Left'
  end
  object pnlMiddle: TPanel
    Left = 4
    Top = 40
    Width = 150
    Height = 40
    object lblSecond: TLabel
      Left = 80
      Top = 2
      Caption = 'Second'
    end
    object lblFirst: TLabel
      Left = 2
      Top = 2
      Caption = 'First'
    end
  end
end
)";

std::vector<QAccessibleInterface*> Children(QAccessibleInterface* parent) {
  std::vector<QAccessibleInterface*> out;
  for (int i = 0; i < parent->childCount(); ++i) out.push_back(parent->child(i));
  return out;
}

std::vector<std::string> Names(QAccessibleInterface* parent) {
  std::vector<std::string> out;
  for (QAccessibleInterface* c : Children(parent)) out.push_back(c->text(QAccessible::Name).toStdString());
  return out;
}

class ScreenReader : public ::testing::Test {
 protected:
  std::unique_ptr<TReadForm> Load(const char* borderStyle) {
    const std::string path = dir.filePath("read.form").toStdString();
    std::ofstream(path) << QString::asprintf(kForm, borderStyle).toStdString();
    auto form = std::make_unique<TReadForm>(nullptr, path);
    ReadError error;
    EXPECT_TRUE(form->Load(error)) << error.Message();
    form->Show();
    QApplication::processEvents();
    return form;
  }

  TApplication app{TPlatformFlavour::Win32};
  QTemporaryDir dir;
};
}  // namespace

TEST_F(ScreenReader, AFormIsAFrameOrADialogNamedByItsCaption) {
  const struct {
    const char* borderStyle;
    QAccessible::Role role;
  } cases[] = {{"bsSingle", QAccessible::Window},
               {"bsSizeable", QAccessible::Window},
               {"bsDialog", QAccessible::Dialog}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.borderStyle);
    auto form = Load(c.borderStyle);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form->Window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), c.role);
    EXPECT_EQ(window->text(QAccessible::Name), "Reading");
  }
}

TEST_F(ScreenReader, ControlsComeRowByRowLeftToRight) {
  auto form = Load("bsSingle");
  QAccessibleInterface* client = QAccessible::queryAccessibleInterface(form->ClientWidget());
  ASSERT_NE(client, nullptr);
  const auto children = Children(client);
  ASSERT_EQ(children.size(), 4u);
  EXPECT_EQ(Names(client), (std::vector<std::string>{"Left", "Right", "", "Low"}));
  EXPECT_EQ(Names(children[2]), (std::vector<std::string>{"First", "Second"})) << "inside the panel too";
  // The way back up agrees with the way down.
  for (int i = 0; i < static_cast<int>(children.size()); ++i) {
    EXPECT_EQ(client->indexOfChild(children[i]), i);
    EXPECT_EQ(children[i]->parent(), client);
  }
  // A label offers its caption as text.
  QAccessibleTextInterface* text = children[0]->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(0, text->characterCount()), "Left");
}

// A form cut short (as the 16-bit window folds to its speed bar) hides what
// lies below its edge, and a control drawn over another hides that one: a
// screen reader is told they are not showing, and told again once in sight.
TEST_F(ScreenReader, WhatTheWindowCutsOffOrCoversIsNotShowing) {
  auto form = Load("bsSingle");
  auto* cover = new QWidget(form->ClientWidget());  // made last, so drawn over the left label
  cover->setGeometry(0, 0, 60, 30);
  cover->show();
  const auto hidden = [&](const char* name) {
    for (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(form->ClientWidget()); iface;) {
      QAccessibleInterface* next = nullptr;
      for (QAccessibleInterface* c : Children(iface)) {
        if (c->text(QAccessible::Name) == name) {
          const QAccessible::State state = c->state();
          EXPECT_EQ(state.invisible, state.offscreen) << name;
          return static_cast<bool>(state.invisible);
        }
        if (c->role() == QAccessible::Pane) next = c;
      }
      iface = next;
    }
    ADD_FAILURE() << "no control named " << name;
    return false;
  };
  const struct {
    int clientHeight;
    const char* name;
    bool hidden;
  } cases[] = {{120, "Low", false},  {120, "Left", true},   {120, "Right", false}, {120, "First", false},
               {60, "Low", true},    {60, "Second", false}, {60, "Right", false},  {30, "First", true},
               {30, "Right", false}, {120, "Low", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at a client height of " + std::to_string(c.clientHeight));
    form->SetClientHeight(c.clientHeight);
    QApplication::processEvents();
    EXPECT_EQ(hidden(c.name), c.hidden);
  }
}
