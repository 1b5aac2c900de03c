// The "Command Tester" page's macro store: what it reads from and writes to the preferences, and
// how it keeps line ends out of every macro.

#include "link/CommandMacros.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using Prefs = QMap<QString, QString>;

CommandMacros::PrefReader readerOf(const Prefs& prefs)
{
    return [prefs](const QString& name, const QString& defaultValue) { return prefs.value(name, defaultValue); };
}

}   // namespace

class TestCommandMacros : public QObject {
    Q_OBJECT
    CommandMacros& m_store = CommandMacros::store();

private slots:
    void init() { m_store.reset(); }

    // Missing preferences give "Macro n" and an empty command; a second load replaces the first;
    // saving writes the same names back, every label first, then every command.
    void loadsAndSavesSixteenMacros()
    {
        m_store.load(readerOf({{"Macro1Button", "Stale"}, {"Macro1Command", "XX;"}}));
        m_store.load(readerOf({{"Macro2Button", "Tune"}, {"Macro16Command", "PS0;"}, {"Macro17Button", "extra"}}));
        QStringList labels, commands;
        for (int n = 1; n <= 16; ++n) {
            labels << (n == 2 ? QStringLiteral("Tune") : QStringLiteral("Macro %1").arg(n));
            commands << (n == 16 ? QStringLiteral("PS0;") : QString());
        }
        QCOMPARE(m_store.labels(), labels);
        QCOMPARE(m_store.commands(), commands);

        QStringList written;
        m_store.save([&](const QString& name, const QString& value) { written << name + QLatin1Char('=') + value; });
        QStringList expected;
        for (int n = 1; n <= 16; ++n)
            expected << QStringLiteral("Macro%1Button=%2").arg(n).arg(labels.at(n - 1));
        for (int n = 1; n <= 16; ++n)
            expected << QStringLiteral("Macro%1Command=%2").arg(n).arg(commands.at(n - 1));
        QCOMPARE(written, expected);
    }

    // The same text read from the preferences or set by the editor: a line break becomes one
    // blank in a label and goes from a command; nothing else changes.
    void keepsLineEndsOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("command");
        QTest::newRow("plain text, blanks and case kept") << " md;AN; "
                                                          << " md;AN; "
                                                          << " md;AN; ";
        QTest::newRow("CR LF is one break") << "PS1;\r\nPS0;"
                                            << "PS1; PS0;"
                                            << "PS1;PS0;";
        QTest::newRow("lone CR") << "Tune\r80"
                                 << "Tune 80"
                                 << "Tune80";
        QTest::newRow("lone LF") << "Tune\n80"
                                 << "Tune 80"
                                 << "Tune80";
        QTest::newRow("LF CR is two breaks") << "a\n\rb"
                                             << "a  b"
                                             << "ab";
        QTest::newRow("break at the end") << "PS0;\r\n"
                                          << "PS0; "
                                          << "PS0;";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void keepsLineEndsOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(QString, command);
        m_store.load(readerOf({{"Macro1Button", text}, {"Macro1Command", text}}));
        QCOMPARE(m_store.label(0), label);
        QCOMPARE(m_store.command(0), command);

        QSignalSpy told(&m_store, &CommandMacros::captionChanged);
        m_store.set(5, text, text);
        QCOMPARE(m_store.label(5), label);
        QCOMPARE(m_store.command(5), command);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0), (QVariantList{5, label}));
    }

    // Before the start-up has loaded it the store has no macros, and setting one adds none.
    void setOutsideTheStoreAddsNothing()
    {
        m_store.set(0, QStringLiteral("Tune"), QStringLiteral("T;"));
        QVERIFY(m_store.labels().isEmpty() && m_store.commands().isEmpty());
        m_store.load(readerOf({}));
        m_store.set(16, QStringLiteral("Tune"), QStringLiteral("T;"));
        m_store.set(-1, QStringLiteral("Tune"), QStringLiteral("T;"));
        QCOMPARE(m_store.labels().size(), 16);
        QVERIFY(!m_store.labels().contains(QStringLiteral("Tune")));
    }
};

QTEST_GUILESS_MAIN(TestCommandMacros)
#include "tst_commandmacros.moc"
