// The quelm program against hostile messages: what it prints, the files it
// writes, the input it refuses.
#include "../../tools/commands.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A status of -1 means that the program did not start, did not finish in time or crashed, so it
// matches none of the exit codes that the tests expect.
struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool to its end and collects both outputs. On a timeout or a failed start the default
// Run goes back, with status -1 and no output.
Run runTool(const QStringList &args, const QString &stdinFile = QString(), int timeoutMs = 60000)
{
    QProcess p;
    if (!stdinFile.isEmpty())
        p.setStandardInputFile(stdinFile);
    p.start(QStringLiteral(QUELM_TOOL), args);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waits for the killed process to be gone, so that the QProcess is not destroyed while it
        // still runs.
        p.waitForFinished();
        return r;
    }
    // exitCode() means something only after a normal exit, so a crash is mapped to -1.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Returns the full path, or a null string when the file could not be opened or was not written
// whole.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return QString();
    return path;
}

// A percent-encoded RFC 2231 value, so that a name may hold any byte.
QByteArray encodedParameter(const QString &value)
{
    // Percent-encoding leaves only ASCII letters, digits and "-._~" bare, so a quote or a line end
    // in the name cannot break the header line: "a b" becomes UTF-8''a%20b.
    return "UTF-8''" + value.toUtf8().toPercentEncoding();
}

// A multipart message with one attachment per name; each holds "file <i>".
QByteArray messageWithAttachments(const QStringList &names)
{
    // The text part comes first, so attachment i is part i + 2 of the message, which is where the
    // name "part-3" in the extract table comes from.
    QByteArray m = "From: a@example.org\nSubject: files\nMIME-Version: 1.0\n"
                   "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
                   "--b\nContent-Type: text/plain\n\ntext\n";
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The LF before the next boundary belongs to the boundary, so the extracted content is
        // "file 0" without a line end.
        m += "--b\nContent-Type: application/octet-stream\n"
             "Content-Disposition: attachment; filename*="
            + encodedParameter(names.at(i)) + "\n\nfile " + QByteArray::number(i) + "\n";
    }
    return m + "--b--\n";
}

// Hidden and System are asked for so that a file written under a dot name would show up in the
// list instead of being missed.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A file that is missing or cannot be opened gives empty content, which fails the comparison with
// the text expected in it.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_Tool : public QObject
{
    Q_OBJECT

private slots:
    void safeFileName_data();
    void safeFileName();
    void longNamesShortenedInTheMiddle_data();
    void longNamesShortenedInTheMiddle();
    void escaped_data();
    void escaped();
    void printedTextIsEscaped_data();
    void printedTextIsEscaped();
    void extractHostileNames_data();
    void extractHostileNames();
    void extractManyFilesOfOneName();
    void extractGoesOnAfterAFailedFile();
    void sizeLimit_data();
    void sizeLimit();
};

// Three treatments show in these rows: path parts, controls, format characters and outer dots and
// blanks are dropped, forbidden punctuation becomes "_", and a reserved device name gets "_" in
// front.
void tst_Tool::safeFileName_data()
{
    QTest::addColumn<QString>("untrusted");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "report.pdf"
                           << "report.pdf";
    QTest::newRow("path") << "../../etc/passwd"
                          << "passwd";
    QTest::newRow("windows path") << "C:\\Users\\x\\win.txt"
                                  << "win.txt";
    QTest::newRow("leading dot") << ".bashrc"
                                 << "bashrc";
    QTest::newRow("blank between dots") << ". .bashrc"
                                        << "bashrc";
    // Nothing is left of such a name, and safeFileName says so with an empty string. Finding a
    // substitute is up to the extract command, whose table expects "part-3" for the same input.
    QTest::newRow("dots and blanks only") << "  . . "
                                          << "";
    QTest::newRow("dots only") << ".."
                               << "";
    QTest::newRow("trailing dots and blanks") << "name. . "
                                              << "name";
    // Qt takes a path that starts with ":" for one in its resource system, so the colon must not
    // stay in front.
    QTest::newRow("resource path") << ":resource.txt"
                                   << "_resource.txt";
    QTest::newRow("windows forbidden") << "a<b>c|d?e*f\"g:h.txt"
                                       << "a_b_c_d_e_f_g_h.txt";
    QTest::newRow("controls") << "bell\anew\nline\x1b.txt"
                              << "bellnewline.txt";
    QTest::newRow("c1 control") << QString::fromUtf8("a\u0085b.txt") << "ab.txt";
    QTest::newRow("bidi override") << QString::fromUtf8("invoice\u202Etxt.exe") << "invoicetxt.exe";
    // The invisible character has to go before the leading dots do; in the other order ".hidden"
    // would be left, with its dot in front.
    QTest::newRow("zero width at start") << QString::fromUtf8("\u200B.hidden") << "hidden";
    QTest::newRow("non-ascii kept")
        << QString::fromUtf8("photo été.png") << QString::fromUtf8("photo été.png");
    QTest::newRow("CON") << "CON"
                         << "_CON";
    QTest::newRow("aux.txt") << "aux.txt"
                             << "_aux.txt";
    QTest::newRow("nul") << "nul"
                         << "_nul";
    // The part before the first dot decides, whatever its case: "Com7" is reserved, so the whole
    // name gets the prefix and keeps both extensions.
    QTest::newRow("Com7.tar.gz") << "Com7.tar.gz"
                                 << "_Com7.tar.gz";
    QTest::newRow("lpt9") << "lpt9"
                          << "_lpt9";
    // Windows counts the superscript digits one to three as digits in COM and LPT names.
    QTest::newRow("superscript digit")
        << QString::fromUtf8("COM\u00B9.txt") << QString::fromUtf8("_COM\u00B9.txt");
    // The blank before the dot does not hide the device name: "PRN " is still taken for PRN.
    QTest::newRow("blank before extension") << "PRN .log"
                                            << "_PRN .log";
    // The test for reserved names must see the name after its dots are gone, since "..con" is
    // harmless only until it becomes "con".
    QTest::newRow("reserved after dots") << "..con"
                                         << "_con";
    QTest::newRow("COM0 is not reserved") << "COM0"
                                          << "COM0";
    QTest::newRow("longer word") << "console.txt"
                                 << "console.txt";
    QTest::newRow("reserved inside") << "my-aux.txt"
                                     << "my-aux.txt";
}

void tst_Tool::safeFileName()
{
    QFETCH(QString, untrusted);
    QFETCH(QString, expected);
    QCOMPARE(QuelmTool::safeFileName(untrusted), expected);
}

void tst_Tool::longNamesShortenedInTheMiddle_data()
{
    QTest::addColumn<QString>("untrusted");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    const QString emoji = QString::fromUtf8("\U0001F600");
    // The limit is in bytes of UTF-8: 99 emoji of 4 bytes and ".txt" make 400 bytes, though the
    // QString holds only 202 code units.
    QTest::newRow("emoji and extension") << emoji.repeated(99) + QStringLiteral(".txt")
                                         << emoji.repeated(10) << emoji + QStringLiteral(".txt");
    QTest::newRow("ascii and extension")
        << QStringLiteral("start") + QString(300, QLatin1Char('x')) + QStringLiteral("end.tar.gz")
        << QStringLiteral("startxx") << QStringLiteral("xxend.tar.gz");
    QTest::newRow("no extension") << QStringLiteral("a") + QString(300, QLatin1Char('m'))
            + QStringLiteral("z") << QStringLiteral("amm")
                                  << QStringLiteral("mmz");
    // The extension would be 301 characters long here, so the cut goes through it and only the two
    // ends of the name remain.
    QTest::newRow("extension too long to keep")
        << QStringLiteral("a.") + QString(300, QLatin1Char('b')) + QStringLiteral("c")
        << QStringLiteral("a.bb") << QStringLiteral("bbc");
}

void tst_Tool::longNamesShortenedInTheMiddle()
{
    QFETCH(QString, untrusted);
    QFETCH(QString, start);
    QFETCH(QString, end);
    const QString name = QuelmTool::safeFileName(untrusted);
    QVERIFY2(name.toUtf8().size() <= QuelmTool::MaxFileNameBytes, qPrintable(name));
    // Only whole characters are kept. With 4-byte emoji each of the two cuts can leave up to 3
    // bytes unused, 6 in all, which this bound allows while still refusing a name cut much too
    // short.
    QVERIFY2(name.toUtf8().size() > QuelmTool::MaxFileNameBytes - 8, qPrintable(name));
    QVERIFY2(name.startsWith(start), qPrintable(name));
    QVERIFY2(name.endsWith(end), qPrintable(name));
    QVERIFY2(name.contains(QLatin1String("...")), qPrintable(name));
    // Half a surrogate pair would not survive the way through UTF-8 and back.
    QVERIFY(QString::fromUtf8(name.toUtf8()) == name); // no pair split
}

void tst_Tool::escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("quoted");
    QTest::addColumn<QString>("expected");
    QTest::newRow("terminal title") << QStringLiteral("\x1b]0;owned\a\x1b[2J") << false
                                    << QStringLiteral("\\x1b]0;owned\\x07\\x1b[2J");
    QTest::newRow("forged line") << QStringLiteral("a\r\nX-Forged: 1") << false
                                 << QStringLiteral("a\\r\\nX-Forged: 1");
    // The length of 6 is given because the NUL in the middle would otherwise end the string.
    QTest::newRow("tab, nul, del")
        << QString::fromLatin1("a\tb\0c\x7f", 6) << false << QStringLiteral("a\\tb\\x00c\\x7f");
    QTest::newRow("c1") << QString::fromUtf8("\u0085\u009b") << false
                        << QStringLiteral("\\u0085\\u009b");
    QTest::newRow("format characters") << QString::fromUtf8("\u202Eabc\u200B\uFEFF\u2066") << false
                                       << QStringLiteral("\\u202eabc\\u200b\\ufeff\\u2066");
    QTest::newRow("line separators")
        << QString::fromUtf8("a\u2028b\u2029") << false << QStringLiteral("a\\u2028b\\u2029");
    QTest::newRow("tag character")
        << QString::fromUtf8("\U000E0041") << false << QStringLiteral("\\U000e0041");
    QTest::newRow("lone surrogate")
        << QString(QChar(0xd800)) + QLatin1Char('x') << false << QStringLiteral("\\ud800x");
    // Without doubling, a message that holds the four characters \x1b as text would print the same
    // as one that holds a real escape character.
    QTest::newRow("backslash doubled")
        << QStringLiteral("a\\x1b") << false << QStringLiteral("a\\\\x1b");
    QTest::newRow("quote outside quotes")
        << QStringLiteral("say \"hi\"") << false << QStringLiteral("say \"hi\"");
    // Inside quotes a bare quote would end the value early, and the rest would read like a mark
    // set by the tool itself. Outside quotes, as in the row above, it stays plain.
    QTest::newRow("quote inside quotes")
        << QStringLiteral("a\" [attachment]") << true << QStringLiteral("a\\\" [attachment]");
    QTest::newRow("printable text kept") << QString::fromUtf8("Grüße 日本 \U0001F600 é") << true
                                         << QString::fromUtf8("Grüße 日本 \U0001F600 é");
}

void tst_Tool::escaped()
{
    QFETCH(QString, text);
    QFETCH(bool, quoted);
    QFETCH(QString, expected);
    QCOMPARE(QuelmTool::escaped(text, quoted), expected);
}

void tst_Tool::printedTextIsEscaped_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("headers: terminal escapes")
        << "headers"
        << QByteArray("From: =?utf-8?q?=1B]0;owned=07=1B[2J?= <a@example.org>\n"
                      "Subject: hi\n\nbody\n")
        << QByteArray("From: \\x1b]0;owned\\x07\\x1b[2J <a@example.org>\n");
    // What parsing tolerated is shown, the field name escaped.
    QTest::newRow("tree: defect")
        << "tree" << QByteArray("X-A: a\nstray\nX-\x1b[31m: =?x\n\nbody\n")
        << QByteArray("  ! header-without-colon at 7\n  ! bad-encoded-word at 13 (X-\\x1b[31m)\n");
    // Offsets count bytes from the start of the message: "X-A: a" and its LF take 7, so "stray" is
    // at 7. In the row above, "stray" and its LF add 6, which puts the next field at 13.
    QTest::newRow("check: defect")
        << "check" << QByteArray("X-A: a\nstray\n\nbody\n")
        << QByteArray(": ok\n  tolerated in root: header-without-colon at 7\n");
    // The encoded word hides a CR LF that appears only after decoding, so escaping has to work on
    // the decoded text. The "_" decodes to a blank.
    QTest::newRow("headers: forged line")
        << "headers" << QByteArray("Subject: =?utf-8?q?a=0D=0AX-Forged:_1?=\n\nbody\n")
        << QByteArray("Subject: a\\r\\nX-Forged: 1\n");
    QTest::newRow("headers: bidi override")
        << "headers" << QByteArray("Subject: =?utf-8?q?abc=E2=80=AEfdp.exe?=\n\nbody\n")
        << QByteArray("Subject: abc\\u202efdp.exe\n");
    QTest::newRow("headers: field name") << "headers" << QByteArray("X-\x1b[31mRed: v\n\nbody\n")
                                         << QByteArray("X-\\x1b[31mRed: v\n");
    QTest::newRow("tree: file name")
        << "tree"
        << messageWithAttachments({ QStringLiteral("\x1b[2Jx\" [attachment] [main body]") })
        << QByteArray("filename=\"\\x1b[2Jx\\\" [attachment] [main body]\"");
    QTest::newRow("tree: enclosed subject")
        << "tree"
        << QByteArray("Content-Type: message/rfc822\n\n"
                      "Subject: =?utf-8?q?x=0D=0A=1B[2J?=\nFrom: a@example.org\n\nhi\n")
        << QByteArray("subject=\"x\\r\\n\\x1b[2J\"");
}

void tst_Tool::printedTextIsEscaped()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("m.eml"), message);
    const Run r = runTool({ command, file });
    // Defects that parsing tolerated do not change the exit status.
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(expected), r.out.constData());
    // Nothing but the line ends is a control or format character.
    const QString out = QString::fromUtf8(r.out);
    for (const QChar ch : out) {
        // The category test is needed besides the one for 0x20, because DEL and the C1 controls
        // lie above that value. The loop sees UTF-16 units, so a character beyond U+FFFF is judged
        // by its surrogates.
        QVERIFY2(ch == QLatin1Char('\n')
                     || (ch.unicode() >= 0x20 && ch.category() != QChar::Other_Format
                         && ch.category() != QChar::Other_Control),
                 qPrintable(QString::number(ch.unicode(), 16)));
    }
}

void tst_Tool::extractHostileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blank between dots") << ". .bashrc"
                                        << "bashrc";
    // No name is left, so the file is called after its part: the text is part 1, ":x" part 2 and
    // this attachment part 3.
    QTest::newRow("dots and blanks only") << "  . . "
                                          << "part-3";
    QTest::newRow("resource path") << ":resource.txt"
                                   << "_resource.txt";
    QTest::newRow("device name") << "CON"
                                 << "_CON";
    QTest::newRow("device name with extension") << "aux.txt"
                                                << "_aux.txt";
    QTest::newRow("device name in lower case") << "nul"
                                               << "_nul";
}

// Each name comes after one named ":x" and before an ordinary one: every
// file is written, none hidden, none outside the directory.
void tst_Tool::extractHostileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString file = writeFile(
        dir, QStringLiteral("m.eml"),
        messageWithAttachments({ QStringLiteral(":x"), name, QStringLiteral("last.txt") }));
    // The directory does not exist yet, so the command has to create it.
    const QString out = dir.filePath(QStringLiteral("out"));
    const Run r = runTool({ QStringLiteral("extract"), file, out });
    QVERIFY2(r.status == 0, r.err.constData());
    QStringList files { expected, QStringLiteral("_x"), QStringLiteral("last.txt") };
    // Where the expected name falls in the order differs from row to row, so this list is sorted
    // like the one from filesIn.
    files.sort();
    QCOMPARE(filesIn(out), files);
    // The attachments are numbered from 0 and ":x" comes first, so the name under test holds "file
    // 1" and the ordinary one "file 2".
    QCOMPARE(contentOf(out + QLatin1Char('/') + expected), QByteArray("file 1"));
    QCOMPARE(contentOf(out + QStringLiteral("/last.txt")), QByteArray("file 2"));
}

// The run stopped at 9,999 copies and tried every earlier number for each
// copy; a counter per name writes them all, each with one open.
void tst_Tool::extractManyFilesOfOneName()
{
    constexpr int count = 10050;
    QTemporaryDir dir;
    const QString file
        = writeFile(dir, QStringLiteral("m.eml"),
                    messageWithAttachments(QStringList(count, QStringLiteral("same.txt"))));
    const QString out = dir.filePath(QStringLiteral("out"));
    // Created beforehand so that a file can be put there, which also means that extract must
    // accept an existing directory.
    QVERIFY(QDir().mkpath(out));
    // One file is there already: the counter steps over it.
    QVERIFY(!writeFile(dir, QStringLiteral("out/same-2.txt"), "old").isEmpty());
    QElapsedTimer timer;
    timer.start();
    const Run r = runTool({ QStringLiteral("extract"), file, out });
    QVERIFY2(r.status == 0, r.err.constData());
    // All 10050 attachments and the file that was there before: 10051 files, none lost to a shared
    // name.
    QCOMPARE(filesIn(out).size(), count + 1);
    QCOMPARE(contentOf(out + QStringLiteral("/same.txt")), QByteArray("file 0"));
    // The file from before the run must keep its content.
    QCOMPARE(contentOf(out + QStringLiteral("/same-2.txt")), QByteArray("old"));
    QCOMPARE(contentOf(out + QStringLiteral("/same-3.txt")), QByteArray("file 2"));
    // The number in the name is the attachment's place counted from one, so same-10050.txt holds
    // "file 10049".
    QCOMPARE(contentOf(out + QStringLiteral("/same-%1.txt").arg(count)),
             QByteArray("file ") + QByteArray::number(count - 1));
    // Stricter than the 60 seconds that runTool allows, so a run that ends but searches long for
    // free names still fails.
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
}

// A name that the system refuses (here: too long for a path under a deep
// directory) is reported; the files after it are written; the status is 1.
void tst_Tool::extractGoesOnAfterAFailedFile()
{
    QTemporaryDir dir;
    QString out = dir.path();
    // Grows the path to 3950 or 3951 characters in components of at most 200, which stay below the
    // usual limit of 255 for one name. Linux allows 4095 for a whole path, so a short name still
    // fits.
    while (out.size() < 3950)
        out += QLatin1Char('/')
            + QString(qMin<qsizetype>(200, 3950 - out.size()), QLatin1Char('d'));
    QVERIFY(QDir().mkpath(out));
    // The name has 154 characters and needs a slash before it: 3950 + 155 = 4105, too long for a
    // path. "first.txt" adds only 10.
    const QString longName = QString(150, QLatin1Char('n')) + QStringLiteral(".bin");
    const QString file = writeFile(dir, QStringLiteral("m.eml"),
                                   messageWithAttachments({ QStringLiteral("first.txt"), longName,
                                                            QStringLiteral("after.txt") }));
    const Run r = runTool({ QStringLiteral("extract"), file, out });
    QCOMPARE(r.status, 1);
    // One failed file gives exactly one line, and the two that were written give none.
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.startsWith("quelm: cannot write "), r.err.constData());
    QCOMPARE(filesIn(out),
             QStringList({ QStringLiteral("after.txt"), QStringLiteral("first.txt") }));
    // The attachment after the failed one is written with its own content, so the failure neither
    // ends the run nor shifts the parts.
    QCOMPARE(contentOf(out + QStringLiteral("/after.txt")), QByteArray("file 2"));
}

// The rows also vary how the option is given: before or after the command, behind the input, with
// a blank or with "=", in plain bytes or with K or M.
void tst_Tool::sizeLimit_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("status");
    const QString sample = QStringLiteral(QUELM_SAMPLES_DIR "/simple.eml");
    // /dev/zero has no end and no size to ask for beforehand, so the limit must take effect while
    // reading.
    QTest::newRow("endless device")
        << QStringList({ "--max-size", "1M", "tree", "/dev/zero" }) << QString() << 2;
    // "-" reads standard input, which runTool connects to the file named in the input column.
    QTest::newRow("endless standard input")
        << QStringList({ "tree", "-", "--max-size", "64K" }) << "/dev/zero" << 2;
    // The limit of 100 bytes is below the size of the sample, while the 64K of the next row is
    // above it.
    QTest::newRow("file over the limit")
        << QStringList({ "headers", "--max-size=100", sample }) << QString() << 2;
    QTest::newRow("file under the limit")
        << QStringList({ "--max-size=64K", "headers", sample }) << QString() << 0;
    // The second file must be tried even though the first was refused, so two refusals are
    // expected from this one run.
    QTest::newRow("check goes on to the next file")
        << QStringList({ "check", "--max-size", "100", sample, "/dev/zero" }) << QString() << 2;
}

void tst_Tool::sizeLimit()
{
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    QFETCH(int, status);
    // A tool that went on reading the endless input would be killed after 20 seconds and report
    // -1, which matches no row.
    const Run r = runTool(args, input, 20000);
    QCOMPARE(r.status, status);
    if (status == 0) {
        QVERIFY(r.err.isEmpty());
        QVERIFY(r.out.startsWith("From: "));
        return;
    }
    // One line per refused input, each naming the limit.
    const int refused = args.contains(QStringLiteral("check")) ? 2 : 1;
    // Counting the lines as well as the phrase makes sure that nothing else was printed as an
    // error.
    QCOMPARE(r.err.count('\n'), refused);
    QCOMPARE(r.err.count("larger than the limit of"), refused);
}

QTEST_GUILESS_MAIN(tst_Tool)
#include "tst_tool.moc"
