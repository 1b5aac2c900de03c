#include <QTest>
class TestWindow1Tester : public QObject { Q_OBJECT };
QTEST_MAIN(TestWindow1Tester)
#include "tst_window1_tester.moc"
