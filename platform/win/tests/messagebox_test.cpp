/*
 * Checks message boxes that are answered by the program: a queued answer is used if one waits,
 * otherwise the default button answers, and the boxes are recorded until taken. This state
 * outlives a single test, so the fixture resets it before and after each.
 */
#include <gtest/gtest.h>

#include "win/messagebox.h"

class MessageBox : public testing::Test {
 protected:
  void SetUp() override { korvResetMessageBoxes(); }
  void TearDown() override { korvResetMessageBoxes(); }
};

TEST_F(MessageBox, DefaultButtonAnswersWhenNothingIsQueued) {
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_DEFBUTTON2, IDOK},  // a button the box lacks falls back to the first
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.answer) << c.type;
}

TEST_F(MessageBox, QueuedAnswersAreUsedInOrderAndBoxesRecorded) {
  korvQueueMessageBoxAnswer(IDNO);
  korvQueueMessageBoxAnswer(IDCANCEL);
  // The literal is split because a hex escape takes every hex digit that follows, and the e would
  // become part of it.
  EXPECT_EQ(MessageBoxA(nullptr, "Stra\xc3\x9f" "e", "Caption A", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"second", u"Caption B", MB_OKCANCEL), IDCANCEL);
  // Both queued answers are used up by now, so the first button answers.
  EXPECT_EQ(MessageBoxW(nullptr, u"third", nullptr, MB_OKCANCEL), IDOK);

  const auto boxes = korvTakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, u"Caption A");
  EXPECT_EQ(boxes[0].text, u"Stra\u00dfe");  // narrow text is UTF-8
  EXPECT_EQ(boxes[0].type, MB_YESNO);
  EXPECT_EQ(boxes[0].answer, IDNO);
  EXPECT_EQ(boxes[1].text, u"second");
  EXPECT_EQ(boxes[2].caption, u"Error");  // a box without caption
  EXPECT_TRUE(korvTakeMessageBoxes().empty());  // taking empties the sink
}
