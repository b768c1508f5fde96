// Draw lots: count check, grid, shuffle, one opening, open all, record all,
// sorting and export, with the window's timers ticked by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <set>

#include "../HostTestSupport.h"
#include "common/Gbk.h"
#include "host/lots/TFormChouqian.h"
#include "tests/support/Files.h"

using host::TFormChouqian;
using namespace host::lots;

namespace {

// Blanks around the digits are accepted. An overflowing count gets the range message, not the
// format one, while letters or an empty field get the format message; a rejected count gives n 0.
TEST(DrawLots, CountCheckGridAndShuffle) {
    const QString range = "制作数量范围为1-100个签", format = "左边框内数字格式有错";
    for (auto [text, n, message] : std::vector<std::tuple<QString, int, QString>>{
             {"100", 100, ""}, {" 7", 7, ""}, {"7 ", 7, ""}, {"101", 0, range}, {"0", 0, range},
             {"99999999999999999999", 0, range}, {"7a", 0, format}, {"", 0, format}})
        EXPECT_TRUE(checkLotCount(text).n == n && checkLotCount(text).message == message)
            << text.toStdString();

    // Ten lots on 494 x 365 take 4 columns and 3 rows, from a margin of 10. The column step is 121
    // (card 101 plus 20) and the row step 118 (card 77 plus 41). So lot 5 opens row two at (10,
    // 128), and lot 10 is column two of row three at (10 + 121, 10 + 2 * 118).
    const LotGrid g = layoutLots(10, 494, 365, 21);
    EXPECT_EQ(std::vector<int>({g.cols, g.rows, g.cardW, g.cardH, g.perRow}),
              std::vector<int>({4, 3, 101, 77, 4}));
    EXPECT_EQ(g.position(5), QPoint(10, 128));
    EXPECT_EQ(g.position(10), QPoint(131, 246));
    const LotGrid one = layoutLots(1, 500, 400, 21);
    EXPECT_EQ(QRect(one.position(1), QSize(one.cardW, one.cardH)), QRect(10, 10, 163, 130));
    // 100 lots on a low, narrow board: every card at least 1 x 1, all in a 10 x 10 grid on it.
    const LotGrid low = layoutLots(100, 110, 365, 21);
    EXPECT_EQ(low.perRow, 10);
    EXPECT_LT(low.position(100).y(), 365);
    // Empty, tiny and cramped boards must still give sizes, columns and steps of at least 1.
    for (const LotGrid &t :
         {layoutLots(100, 0, 0, 21), layoutLots(100, 5, 12, 21), layoutLots(9, 40, 40, 21)})
        EXPECT_TRUE(t.cardW >= 1 && t.cardH >= 1 && t.perRow >= 1 && t.stepX >= 1 && t.stepY >= 1);

    // One generator seeded once: every order of 5 lots comes up.
    LotShuffler shuffler(20240607);
    std::set<std::vector<int>> orders;
    // 120 is 5!, so 3000 deals from one seeded generator reach every order of five lots.
    for (int k = 0; k < 3000; ++k) orders.insert(shuffler.deal(5));
    EXPECT_EQ(orders.size(), 120u);
}

TEST(DrawLots, RecordOrderAndExportBytes) {
    const DrawRecord li{"2", "李四"}, zhang{"10", "张三"};
    // On column 1 names are compared and the flag picks the direction, so flipping it flips the
    // sign.
    EXPECT_LT(CompareDrawRecords(li, zhang, 1, true), 0);
    EXPECT_GT(CompareDrawRecords(li, zhang, 1, false), 0);
    EXPECT_LT(CompareDrawRecords(li, zhang, 0, true), 0);  // 2 before 10
    // Names differing only in letter case compare equal.
    EXPECT_EQ(CompareDrawRecords({"1", "abc"}, {"2", "ABC"}, 1, true), 0);

    // Each record becomes number, tab, blank, name and CRLF; an empty name still leaves the tab
    // and blank.
    EXPECT_EQ(exportBytes({{"7", "张三"}, {"12", ""}}),
              QByteArray("7\t \xD5\xC5\xC8\xFD\r\n12\t \r\n"));
    // A name outside GBK survives the file.
    EXPECT_EQ(kv::fromGbk(exportBytes({{"3", "㐀𠀀"}})), QString("3\t 㐀𠀀\r\n"));
}

TEST(DrawLots, MainWindowButtonShowsTheWindowMaximised) {
    hosttest::HostFixture f;
    ASSERT_TRUE(f.create());
    f.form1()->SpeedButtonToClient->click();
    EXPECT_TRUE(f.app->FormChouqian()->isVisible() && f.app->FormChouqian()->isMaximized());
}

class DrawLotsWindow : public ::testing::Test {
protected:
    // A fixed seed makes the dealt order repeat each run. The size is set before show so the board
    // dimensions are known.
    void SetUp() override {
        form.setShuffleSeed(7);
        form.setWindowState(Qt::WindowNoState);
        form.resize(900, 640);
        form.show();
    }
    // A count is applied only on Return in the count field; typing alone changes nothing.
    void make(const QString &count) {
        form.EditNum->setText(count);
        QTest::keyClick(form.EditNum, Qt::Key_Return);
    }
    template <class Tick>
    static void drive(QTimer *t, Tick tick) {
        for (int k = 0; t->isActive() && k < 100000; ++k) tick();
    }
    void openAll() {
        form.SpeedButtonAllOutClick();
        drive(form.TimerAllOut, [&] { form.TimerAllOutTimer(); });
    }
    // Centring, uncovering and enlarging; the lot then shows until timerDelayDisp.
    void runOpening() {
        // Uncovering is ticked only once centring is done; enlarging is ticked on any pass where
        // it runs.
        for (int k = 0; !form.timerDelayDisp->isActive() && k < 100000; ++k) {
            if (form.TimerToCenter->isActive()) form.TimerToCenterTimer();
            else if (form.TimerOpen->isActive()) form.TimerOpenTimer();
            if (form.TimerToMax->isActive()) form.TimerToMaxTimer();
        }
    }

    // The fake dialogs are shared so a test can queue file names and read shown messages.
    std::shared_ptr<platform::FakeDialogs> dialogs = std::make_shared<platform::FakeDialogs>();
    TFormChouqian form{dialogs};
};

TEST_F(DrawLotsWindow, MakingLaysOutEachNumberOnceAndRefusesBadCounts) {
    make("7 ");
    ASSERT_EQ(form.lotCount(), 7);
    const LotGrid g = layoutLots(7, form.BoardWidth, form.BoardHeight, 21);
    std::set<int> numbers;
    for (int i = 1; i <= 7; ++i) {
        numbers.insert(form.card(i)->text().toInt());
        // Cards sit exactly where layoutLots puts them for the form's own board, each cover on its
        // card.
        EXPECT_EQ(form.card(i)->geometry(), QRect(g.position(i), QSize(g.cardW, g.cardH)));
        EXPECT_EQ(form.cover(i)->geometry(), form.card(i)->geometry());
    }
    EXPECT_EQ(numbers, std::set<int>({1, 2, 3, 4, 5, 6, 7}));

    // A bad count leaves the board of seven and selects the text for retyping.
    make("7a");
    EXPECT_EQ(form.statusText(), "左边框内数字格式有错");
    EXPECT_EQ(form.EditNum->selectedText(), "7a");
    EXPECT_TRUE(form.lotCount() == 7 && form.card(7));
}

TEST_F(DrawLotsWindow, OpeningOneLotRecordsItAndRemovesItAfterwards) {
    QApplication::setActiveWindow(&form);
    make("5");
    form.nameField(2)->setText(" 张三 ");
    form.nameField(2)->setFocus();
    // Return in a name field opens that field's lot, so lot 2 starts moving to the centre.
    QTest::keyClick(form.nameField(2), Qt::Key_Return);
    EXPECT_TRUE(form.LotBusy && form.TimerToCenter->isActive());
    // A click on another lot during an opening only asks to wait; lot 3's cover stays put.
    form.Paneld6Click(3);
    EXPECT_EQ(form.statusText(), "请稍等");
    EXPECT_EQ(form.cover(3)->pos(), form.card(3)->pos());

    drive(form.TimerToCenter, [&] { form.TimerToCenterTimer(); });
    const QRect c = form.card(2)->geometry();
    // After centring, the card's centre is within 4 px of the board's, with its name field one
    // pixel below its bottom left.
    EXPECT_LT(std::abs(c.x() + c.width() / 2 - form.BoardWidth / 2), 5);
    EXPECT_LT(std::abs(c.y() + c.height() / 2 - form.BoardHeight / 2), 5);
    EXPECT_EQ(form.nameField(2)->pos(), c.bottomLeft() + QPoint(0, 1));

    runOpening();
    // The card moves into the frame, which is enlarged to within 100 px of the board in width or
    // height.
    EXPECT_TRUE(form.card(2)->parentWidget() == form.frame() && form.frame()->isVisible());
    EXPECT_TRUE(form.frame()->width() + 100 > form.Panel0->width() ||
                form.frame()->height() + 100 > form.Panel0->height());
    ASSERT_EQ(form.records().size(), 1u);
    // The recorded name has the typed blanks trimmed.
    EXPECT_EQ(form.records()[0].number + form.records()[0].name, form.card(2)->text() + "张三");

    // Ending the display removes the card, cover and name field, hides the frame and frees the
    // board.
    form.timerDelayDispTimer();
    EXPECT_FALSE(form.card(2) || form.cover(2) || form.nameField(2) || form.frame()->isVisible() ||
                 form.LotBusy);
    EXPECT_EQ(QApplication::focusWidget(), form.Panel0);  // not the next name, all selected
    EXPECT_EQ(form.statusText(), "");

    // Pasted spreadsheet cells: the name stays one line of the export.
    auto paste = [&](const QString &copied) {
        QGuiApplication::clipboard()->setText(copied);
        form.nameField(4)->clear();
        form.nameField(4)->paste();
        return form.nameField(4)->text();
    };
    EXPECT_EQ(paste("张三\n"), "张三");
    EXPECT_EQ(paste("王五\r\n6\t \r\n"), "王五 6\t ");
    form.nameField(4)->setText("张三");
    // A name already in the records is rejected and no opening starts.
    form.Panelc6Click(4);
    EXPECT_EQ(form.statusText(), "张三 已经抽过签了");
    EXPECT_FALSE(form.LotBusy || form.TimerToCenter->isActive());
}

TEST_F(DrawLotsWindow, OpenAllThenRecordAllOnceWithRepeats) {
    make("5");
    form.nameField(1)->setText("amy");
    form.nameField(3)->setText("amy");
    form.SpeedButtonRecClick();
    EXPECT_EQ(form.statusText(), "请先全部打开");
    EXPECT_TRUE(form.records().empty());

    form.SpeedButtonAllOutClick();
    form.Panelc6Click(1);
    EXPECT_EQ(form.statusText(), "请稍等");
    drive(form.TimerAllOut, [&] { form.TimerAllOutTimer(); });
    EXPECT_EQ(form.statusText(), "已全部打开");
    EXPECT_FALSE(form.LotBusy);
    EXPECT_GT(form.cover(5)->x(), form.Panel0->width());

    // Typed without Return, the new count is not applied.
    form.EditNum->setText("100");
    form.SpeedButtonRecClick();
    // The second click adds nothing: five records in lot order, each card hidden.
    form.SpeedButtonRecClick();
    ASSERT_EQ(form.records().size(), 5u);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(form.records()[i - 1].number, form.card(i)->text());
        EXPECT_FALSE(form.card(i)->isVisible());
    }
    // Lots 1 and 3 share a name and lot 4 has none. The repeat is marked and the empty name stays
    // empty, so the three names join to "amyamy(重复)".
    EXPECT_EQ(form.records()[0].name + form.records()[2].name + form.records()[3].name,
              "amyamy(重复)");
}

TEST_F(DrawLotsWindow, RecordAllDuringAnOpeningRecordsThatLotOnce) {
    make("3");
    openAll();
    form.Paneld6Click(2);
    drive(form.TimerToCenter, [&] { form.TimerToCenterTimer(); });
    // Lot 2 is still opening when everything is recorded; it is recorded once here and not again
    // when its opening ends.
    form.SpeedButtonRecClick();
    EXPECT_EQ(form.records().size(), 3u);
    EXPECT_TRUE(form.card(2)->isVisible());
    runOpening();
    EXPECT_EQ(form.records().size(), 3u);
}

TEST_F(DrawLotsWindow, MakingStopsOpenAllAndAnOpening) {
    make("4");
    form.SpeedButtonAllOutClick();
    form.TimerAllOutTimer();
    // Remaking during open all stops it and puts every cover back on its card.
    make("4");
    EXPECT_FALSE(form.TimerAllOut->isActive() || form.LotBusy);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(form.cover(i)->pos(), form.card(i)->pos());

    form.Panelc6Click(1);
    runOpening();
    ASSERT_EQ(form.records().size(), 1u);
    // Remaking after an opening clears the records and stops the display and uncovering timers.
    make("4");
    EXPECT_TRUE(form.records().empty());
    EXPECT_FALSE(form.timerDelayDisp->isActive() || form.TimerOpen->isActive() || form.LotBusy);
}

TEST_F(DrawLotsWindow, CollapsedBoardStillOpensALotToTheEnd) {
    // The splitter gives the board no width, yet opening lot 100 must still reach the delay and
    // end.
    static_cast<QSplitter *>(form.Panel0->parentWidget())->setSizes({0, 900});
    make("100");
    ASSERT_EQ(form.lotCount(), 100);
    form.Panelc6Click(100);
    runOpening();
    ASSERT_TRUE(form.timerDelayDisp->isActive());
    form.timerDelayDispTimer();
    EXPECT_FALSE(form.LotBusy || form.card(100));
}

TEST_F(DrawLotsWindow, HeaderClicksSortAndExportWritesTheShownOrder) {
    QTemporaryDir dir;
    // Two save answers are queued: a name without extension, saved as record.txt, and a path in a
    // folder that does not exist.
    dialogs->saveFileAnswers << dir.filePath("record") << dir.filePath("missing/record.txt");
    // With no records no dialog opens, so the first answer stays queued.
    form.SpeedButtonSaveClick();  // empty list: no dialog
    make("3");
    openAll();
    for (int i = 1; i <= 3; ++i)
        form.nameField(i)->setText(QStringList{"张三", "李四", "bob"}[i - 1]);
    form.SpeedButtonRecClick();
    // Header clicks sort the records themselves; the first click on the number column puts number
    // 3 first.
    form.ListView1ColumnClick(0);
    EXPECT_EQ(form.records()[0].number, "3");
    form.ListView1ColumnClick(1);
    EXPECT_EQ(form.records()[1].name + form.records()[2].name, "李四张三");

    form.SpeedButtonSaveClick();
    EXPECT_EQ(kvtest::readFile(dir.filePath("record.txt")), exportBytes(form.records()));
    // The save into the missing folder ends in one message and leaves the records as they are.
    form.SpeedButtonSaveClick();
    EXPECT_EQ(dialogs->messages.size(), 1);
    EXPECT_EQ(form.records().size(), 3u);
}

}  // namespace
