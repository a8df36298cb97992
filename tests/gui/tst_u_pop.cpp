/*
 * Drives the shared busy popup PopForm through HttpState. "star" creates the popup once and shows
 * it. "end" hides it, and any other text, including a differently cased "Star", changes nothing. A
 * click on the animation hides the popup too, and a later "star" shows the same instance again.
 * PopForm belongs to the Tf_data module: each case builds a fresh module under a temporary program
 * folder, and destroying the module deletes the popup.
 */
#include "session/u_pop.h"
#include "u_data.h"
#include "u_data_ui.h"
#include "xhttp.h"

#include "platform/core/programfolder.h"

#include <QTemporaryDir>
#include <QtTest>

class TestUPop : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The program folder points at the temporary directory before the shared state is reset
        // and the data module is built.
        programfolder::setForTesting(m_dir.path());
        resetSharedStateForTesting();
        m_data.reset(new Tf_data);
    }

    void cleanup()
    {
        m_data.reset();
        programfolder::setForTesting(QString());
    }

    void starShowsEndHidesOneInstance()
    {
        QVERIFY(!PopForm);
        HttpState("star");
        QVERIFY(PopForm);
        QVERIFY(PopForm->isVisible());
        TF_pop *first = PopForm;

        HttpState("star");
        QCOMPARE(PopForm.data(), first);

        HttpState("end");
        QVERIFY(PopForm);
        QVERIFY(!PopForm->isVisible());

        HttpState("star");
        QCOMPARE(PopForm.data(), first);
        QVERIFY(PopForm->isVisible());
    }

    void otherStatesDoNothing()
    {
        HttpState("end");
        QVERIFY(!PopForm);
        HttpState("Star");
        QVERIFY(!PopForm);
        HttpState("star");
        HttpState("running");
        QVERIFY(PopForm->isVisible());
    }

    void clickHides()
    {
        HttpState("star");
        QTest::mouseClick(PopForm->GIFViewer1, Qt::LeftButton);
        QVERIFY(!PopForm->isVisible());
        // The request's own "end" then finds it closed.
        HttpState("end");
        QVERIFY(!PopForm->isVisible());
        HttpState("star");
        QVERIFY(PopForm->isVisible());
    }

    void looksAsDesigned()
    {
        HttpState("star");
        QCOMPARE(PopForm->size(), QSize(100, 100));
        QVERIFY(PopForm->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(PopForm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The window opacity corresponds to 100 out of 255.
        QCOMPARE(qRound(PopForm->windowOpacity() * 255), 100);
        QCOMPARE(PopForm->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(PopForm->GIFViewer1->geometry(), PopForm->rect());
    }

    void animationLoops()
    {
        HttpState("star");
        const int start = PopForm->GIFViewer1->frame();
        // The first wait sees the frame change. The second sees it come back to the starting frame
        // within three seconds, which shows that the animation loops.
        QTRY_VERIFY(PopForm->GIFViewer1->frame() != start);
        QTRY_COMPARE_WITH_TIMEOUT(PopForm->GIFViewer1->frame(), start, 3000);
    }

    void centredOnMainForm()
    {
        QWidget main;
        main.setGeometry(200, 150, 800, 600);
        main.show();
        MainWindow = &main;
        HttpState("star");
        QCOMPARE(PopForm->geometry().center(), main.frameGeometry().center());
        MainWindow = nullptr;
    }

    void boundAsRequestCallback()
    {
        // The same handler bound to the data module as a request callback gives the same show and
        // hide behaviour.
        const HttpCallback state(f_data, HttpState);
        state("star");
        QVERIFY(PopForm && PopForm->isVisible());
        state("end");
        QVERIFY(!PopForm->isVisible());
    }

    void goesWithTheDataModule()
    {
        HttpState("star");
        QPointer<TF_pop> pop = PopForm;
        m_data.reset();
        // The QPointer becomes null once the module is gone, which proves that the popup was
        // deleted with it. f_data is cleared as well.
        QVERIFY(!pop);
        QVERIFY(!f_data);
    }

private:
    QTemporaryDir m_dir;
    QScopedPointer<Tf_data> m_data;
};

QTEST_MAIN(TestUPop)
#include "tst_u_pop.moc"
