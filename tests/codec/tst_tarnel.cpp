/*
 * Checks Tarnel's base64, quoted-printable, uuencode and RFC 2047 functions against fixed vectors,
 * and encoders against decoders on pseudo-random data. Qt Test runs the private slots in
 * declaration order; a slot with a _data partner runs once per row of the partner's table, and the
 * others loop over input they build themselves. Streaming decoders come from codecs looked up by
 * name and go through decodeInChunks(), whose result must not depend on the buffer size. The
 * generators have fixed seeds, so a failure repeats with the same bytes as long as the order of
 * draws stays the same. No state passes from one slot to the next.
 */
#include "encodedfileutil.h"
#include "tarnel_p.h"
#include "transferencoding.h"
#include "transferencoding_p.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>
#include <vector>

using namespace Tarnel;

namespace {

// Takes the generator by reference, so successive calls go on in one sequence; a copy would give
// the same bytes again on each call.
QByteArray randomBytes(QRandomGenerator &rng, qsizetype n)
{
    // The bytes are indeterminate until the loop has written them, so the loop has to cover the
    // whole array. With n = 0 the result is empty.
    QByteArray b(n, Qt::Uninitialized);
    for (char &c : b)
        c = char(rng.bounded(256));
    return b;
}

// Lengths around every group and line boundary, then larger ones.
QList<qsizetype> roundTripLengths()
{
    // The run from 0 to 200 meets each remainder modulo 3 many times and passes the ends of the
    // first three 57-byte base64 lines, at 57, 114 and 171.
    QList<qsizetype> lengths;
    for (qsizetype n = 0; n <= 200; ++n)
        lengths << n;
    lengths << 1023 << 1024 << 1025 << 3000 << 4096 << 4097;
    return lengths;
}

// Decodes all of input through a fresh decoder of codec into an output buffer
// of exactly chunk bytes (heap-allocated, so a write past its end is caught by
// the sanitizer), going on from where each call stopped.
QByteArray decodeInChunks(const Codec *codec, const QByteArray &input, qsizetype chunk)
{
    // makeDecoder() hands over ownership. One decoder serves all the calls, because a group or
    // escape cut off by a full buffer has to be resumed from its state.
    std::unique_ptr<Decoder> decoder(codec->makeDecoder());
    QByteArray result;
    const char *in = input.constData();
    const char *const inEnd = in + input.size();
    for (int calls = 0;; ++calls) {
        // A new block for each call puts the end of the allocation right behind the chunk. For
        // chunk 0, new char[0] still gives a non-null pointer, so the cursor checks below stay
        // meaningful.
        std::unique_ptr<char[]> buf(new char[chunk]);
        char *out = buf.get();
        // decode() takes both cursors by reference: in moves past what was read and out past what
        // was written. It returns true when input and pending output are finished.
        const bool done = decoder->decode(in, inEnd, out, buf.get() + chunk);
        if (out < buf.get() || out > buf.get() + chunk)
            qFatal("decoder cursor out of its buffer");
        // The bytes are copied out before buf goes out of scope at the end of this turn; out -
        // buf.get() is the number written, which may be 0.
        result.append(buf.get(), out - buf.get());
        if (done) {
            // Being done with input left over would lose data silently, so it is fatal here and
            // not just a shorter result.
            if (in != inEnd)
                qFatal("decoder finished before the end of its input");
            return result;
        }
        // Without room it may consume input but must not claim to be done;
        // with room it must make progress.
        if (chunk > 0 && out == buf.get())
            qFatal("decoder stalled");
        // With room for at least one byte, a call that is not the last writes something, and these
        // codecs do not write more bytes than they read. Calls beyond the input size, with a
        // little slack for finishing, therefore mean an endless loop.
        if (calls > input.size() + 2)
            qFatal("decoder never finishes");
        // Without room a second call could not get any further, so one call is the whole test and
        // the result is empty.
        if (chunk == 0)
            return result;
    }
}

} // namespace

// Qt Test finds the slots through the meta-object, so a new test must be declared under private
// Q_SLOTS, and its table must bear the same name plus _data. QCOMPARE and QVERIFY return from the
// slot when they fail, so in the loops below the first failure ends the slot.
class tst_Tarnel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void base64Vectors_data();
    void base64Vectors();
    void base64LineBreaks();
    void base64DecodeSkipsForeignBytes_data();
    void base64DecodeSkipsForeignBytes();
    void base64DecodeSkipsEveryForeignByte();
    void base64RoundTrip();

    void qpDecode_data();
    void qpDecode();
    void qpEncode_data();
    void qpEncode();
    void qpEncodeLineLengths();
    void qpRoundTrip();

    void uudecode_data();
    void uudecode();
    void uuRoundTrip();

    void rfc2047_data();
    void rfc2047();
    void rfc2047CharsetOptions();

    void codecForName_data();
    void codecForName();
    void codecSizes();
    void codecDecodes_data();
    void codecDecodes();
    void decodersWithSmallBuffers();
};

void tst_Tarnel::base64Vectors_data()
{
    // The column types must be the ones QFETCH names later, and the values of a row must follow in
    // the order of the columns.
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // One byte leaves a group of two characters and two pads: 0x66 is 011001 10, filled up to
    // 011001 100000, that is 25 and 32, or "Zg".
    QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
    QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // The length is given because the data holds a NUL, at which the constructor would otherwise
    // stop. FB FF FE splits into the sextets 62 63 63 62, so both "+" and "/" occur.
    QTest::newRow("high bytes") << QByteArray("\xfb\xff\xfe\x00\x3e", 5) << QByteArray("+//+AD4=");
}

void tst_Tarnel::base64Vectors()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, encoded);
    QCOMPARE(base64Encode(plain), encoded);
    // The old content must vanish: the three-argument form replaces what is in out and does not
    // append to it.
    QByteArray out("stale");
    base64Encode(plain, out, true);
    QCOMPARE(out, encoded);
    QCOMPARE(base64Decode(encoded), plain);
}

void tst_Tarnel::base64LineBreaks()
{
    // 57 bytes fill exactly one 76-column line: no line break at all.
    const QByteArray line(57, 'x');
    // 57 bytes are 19 groups of three, and 19 * 4 = 76 characters.
    QCOMPARE(base64Encode(line).size(), 76);
    QVERIFY(!base64Encode(line).contains('\n'));

    // 172 bytes: 171 fill three lines and one is left over. That byte, 0x5A, is 010110 10, which
    // gives the sextets 22 and 32, "Wg", and two pads.
    const QByteArray data(57 * 3 + 1, '\x5a');
    const QByteArray enc = base64Encode(data, true);
    const QList<QByteArray> lines = enc.split('\n');
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(lines[i].size(), 76);
    QCOMPARE(lines[3], QByteArray("Wg=="));
    // Line breaks stand between lines and not after the last one; codecSizes() adds the final line
    // end separately for this reason.
    QVERIFY(!enc.endsWith('\n'));

    QCOMPARE(base64Encode(data, false), QByteArray(enc).replace('\n', ""));
}

void tst_Tarnel::base64DecodeSkipsForeignBytes_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("LF") << QByteArray("Zm9v\nYmFy") << QByteArray("foobar");
    QTest::newRow("CRLF and blanks") << QByteArray(" Zm9v\r\nYm Fy\r\n") << QByteArray("foobar");
    // The breaks fall after two characters of a group, so the sextets collected so far must
    // survive the skipped byte.
    QTest::newRow("line break inside a group")
        << QByteArray("Zm\n9vYm\nFy") << QByteArray("foobar");
    // The literal is in two pieces because "F" is a hexadecimal digit: joined, the escape would
    // read as \x01F.
    QTest::newRow("foreign bytes") << QByteArray("Z*m9v\x80Y-m\x01"
                                                 "Fy")
                                   << QByteArray("foobar");
    // Two characters carry 12 bits: the first eight are "b" and the last four are dropped, padding
    // or not.
    QTest::newRow("missing padding") << QByteArray("Zm9vYg") << QByteArray("foob");
    // Padding closes a group, not the text: "QQ==" gives "A", and decoding goes on with "Qg==" for
    // "B".
    QTest::newRow("concatenated texts") << QByteArray("QQ==\nQg==") << QByteArray("AB");
    // A single character left over has six bits, too few for a byte, so it adds nothing.
    QTest::newRow("lone sextet") << QByteArray("Zm9vY") << QByteArray("foo");
    QTest::newRow("only padding") << QByteArray("====") << QByteArray();
}

void tst_Tarnel::base64DecodeSkipsForeignBytes()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, plain);
    QCOMPARE(base64Decode(encoded), plain);
}

void tst_Tarnel::base64DecodeSkipsEveryForeignByte()
{
    // Each byte outside the alphabet, at every place in a run long enough
    // for the wide decoding paths, is skipped and no other byte is.
    QRandomGenerator rng(4648);
    // 120 is a multiple of 3, so flat is 160 characters without padding, and an inserted byte lies
    // among plain groups.
    const QByteArray data = randomBytes(rng, 120);
    const QByteArray flat = base64Encode(data, false);
    for (int c = 0; c < 256; ++c) {
        // "=" is excluded as well, since padding has a meaning of its own. The view ends before
        // the literal's terminator, so the NUL byte is tested as a foreign one.
        if (QByteArrayView("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=")
                .contains(char(c)))
            continue;
        // The 41 places include each of the four positions within a group, about ten times over.
        for (qsizetype pos = 0; pos <= 40; ++pos) {
            // insert() works in place, so it is given a temporary copy; flat must stay unchanged
            // for the next turn.
            const QByteArray dirty = QByteArray(flat).insert(pos, char(c));
            QVERIFY2(base64Decode(dirty) == data,
                     qPrintable(QStringLiteral("byte %1 at %2").arg(c).arg(pos)));
        }
    }
}

void tst_Tarnel::base64RoundTrip()
{
    QRandomGenerator rng(2045);
    for (qsizetype n : roundTripLengths()) {
        const QByteArray data = randomBytes(rng, n);
        const QByteArray broken = base64Encode(data, true);
        const QByteArray flat = base64Encode(data, false);
        // The integer division rounds up to whole groups: n = 4 gives 6 / 3 = 2 groups, 8
        // characters; n = 0 gives 0.
        QCOMPARE(flat.size(), (n + 2) / 3 * 4);
        QCOMPARE(QByteArray(broken).replace('\n', ""), flat);
        for (const QByteArray &l : broken.split('\n'))
            QVERIFY2(l.size() <= 76, qPrintable(QString::number(n)));
        QCOMPARE(base64Decode(broken), data);
        QCOMPARE(base64Decode(flat), data);
        // CR LF line ends, and a foreign byte inside every line.
        QCOMPARE(base64Decode(QByteArray(broken).replace('\n', "\r\n")), data);
        // (Lines of 75 characters and the foreign byte look like full lines.)
        QByteArray dirty;
        // 37 characters, the "*" and 38 more make 76 columns with just 75 of data. As 75 is not a
        // multiple of 4, the groups shift from line to line. mid() returns less, or nothing, past
        // the end, so a short last line needs no case of its own.
        for (qsizetype pos = 0; pos < flat.size(); pos += 75)
            dirty += flat.mid(pos, 37) + '*' + flat.mid(pos + 37, 38) + '\n';
        QCOMPARE(base64Decode(dirty), data);
        // Lines of other lengths, whole groups or not, with either line end.
        for (qsizetype length : { 16, 57, 60, 64, 72, 100 }) {
            // Of the lengths, 57 is the one that is not a multiple of 4, so its lines cut through
            // groups; the others end on a group boundary.
            for (const char *lineEnd : { "\n", "\r\n" }) {
                QByteArray lines;
                for (qsizetype pos = 0; pos < flat.size(); pos += length)
                    lines += flat.mid(pos, length) + lineEnd;
                QCOMPARE(base64Decode(lines), data);
            }
        }
        // The streaming codec agrees with the one-shot decoder, also when the
        // output ends around a whole line's worth.
        for (qsizetype chunk : { 7, 57, 58 })
            QCOMPARE(decodeInChunks(Codec::codecForName("base64"), broken, chunk), data);
    }
}

void tst_Tarnel::qpDecode_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("plain");
    // The soft line breaks of RFC 2045, 6.7.
    QTest::newRow("soft breaks CRLF")
        << QByteArray("Now's the time =\r\nfor all folk to come=\r\n to the aid of "
                      "their country.")
        << QByteArray("Now's the time for all folk to come to the aid of their country.");
    // The blank and tab between "=" and the line end belong to the soft break and go with it.
    QTest::newRow("soft breaks LF") << QByteArray("a=\nb= \t\nc") << QByteArray("abc");
    QTest::newRow("escapes") << QByteArray("=3D=41=e9=FF=00") << QByteArray("=A\xe9\xff\x00", 5);
    // Blanks before a line break are dropped while the break keeps its own form, LF or CR LF.
    QTest::newRow("trailing blanks dropped")
        << QByteArray("a  \nb\t\r\nc d") << QByteArray("a\nb\r\nc d");
    // No line break follows, so the blank counts as text.
    QTest::newRow("blank at the very end kept") << QByteArray("a ") << QByteArray("a ");
    // Only the CR of the line break is part of it.
    QTest::newRow("CR before a line break")
        << QByteArray("a=\r\r\nb \r\r\nc") << QByteArray("a=\r\r\nb \r\r\nc");
    // "=" without two hexadecimal digits stays as it is, but the one at the very end is taken as a
    // soft break and dropped.
    QTest::newRow("bad escapes kept") << QByteArray("=G1 =4 x=") << QByteArray("=G1 =4 x");
    QTest::newRow("= at the end") << QByteArray("abc=") << QByteArray("abc");
    // An escape cut after one digit stays whole, unlike a bare "=" at the end.
    QTest::newRow("cut escape") << QByteArray("ab=4") << QByteArray("ab=4");
    QTest::newRow("8-bit passes") << QByteArray("\xe9t\xe9") << QByteArray("\xe9t\xe9");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void tst_Tarnel::qpDecode()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, plain);
    QCOMPARE(quotedPrintableDecode(encoded), plain);
    // CR LF text read in place gives what its LF form gives.
    QByteArray crlf;
    // The row is rewritten with CR LF line ends, so the same table also covers the mode that reads
    // such text in place.
    Quelm::appendLfToCrLf(crlf, encoded, true);
    QCOMPARE(quotedPrintableDecode(crlf, true), quotedPrintableDecode(Quelm::CRLFtoLF(crlf)));
}

void tst_Tarnel::qpEncode_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("plain") << QByteArray("Hello, world!") << false << QByteArray("Hello, world!");
    QTest::newRow("equals and 8-bit")
        << QByteArray("a=b \xe9t\xe9") << false << QByteArray("a=3Db =E9t=E9");
    QTest::newRow("line ends kept") << QByteArray("a\nb\n") << false << QByteArray("a\nb\n");
    // CR LF counts as one line break and is written in the mode's form; a CR on its own, as in the
    // row "lone CR", is data and must be escaped.
    QTest::newRow("CRLF input to LF") << QByteArray("a\r\nb") << false << QByteArray("a\nb");
    QTest::newRow("LF to CRLF") << QByteArray("a\nb") << true << QByteArray("a\r\nb");
    QTest::newRow("lone CR") << QByteArray("a\rb") << false << QByteArray("a=0Db");
    // A bare blank here would be lost, since decoders drop blanks before a line break. The end of
    // the text counts as a line end too: the last blank becomes "=20".
    QTest::newRow("blank before line end")
        << QByteArray("a \nb\t\nc ") << false << QByteArray("a=20\nb=09\nc=20");
    // Mailbox files in mbox form mark a new message with "From " at the start of a line, so the
    // "F" (0x46) is escaped. The second line has no blank after the word and stays as it is.
    QTest::newRow("From at line start")
        << QByteArray("From me\nFrom") << false << QByteArray("=46rom me\nFrom");
    QTest::newRow("control bytes") << QByteArray("\x00\x7f", 2) << false << QByteArray("=00=7F");
}

void tst_Tarnel::qpEncode()
{
    QFETCH(QByteArray, plain);
    QFETCH(bool, crlf);
    QFETCH(QByteArray, encoded);
    QCOMPARE(quotedPrintableEncode(plain, crlf), encoded);
}

void tst_Tarnel::qpEncodeLineLengths()
{
    // 76 characters fit on one line; one more needs a soft break.
    QCOMPARE(quotedPrintableEncode(QByteArray(76, 'a')), QByteArray(76, 'a'));
    // The "=" takes a column of its own, so the first line has 75 characters plus "=", and the
    // other two move on: 75 + 2 = 77.
    QCOMPARE(quotedPrintableEncode(QByteArray(77, 'a')), QByteArray(75, 'a') + "=\naa");
    // An escape is never split by a soft break.
    const QByteArray enc = quotedPrintableEncode(QByteArray(74, 'a') + "\xe9\xe9" + 'b');
    // After 74 columns two are free; the escape needs three, so the "=" of the soft break comes
    // early, in column 75.
    QCOMPARE(enc, QByteArray(74, 'a') + "=\n=E9=E9b");
    // Soft breaks follow the line-end mode too.
    const QList<QByteArray> lines = quotedPrintableEncode(QByteArray(30, '\x01'), true).split('\n');
    // 30 escapes take 90 columns: 25 of them, 75 columns, and the "=" fill the first line, and 5
    // are left for the second.
    QCOMPARE(lines.size(), 2);
    // Splitting at LF leaves the CR on the line; it belongs to the line end and does not count
    // towards the 76 columns.
    QCOMPARE(lines[0], QByteArray("=01").repeated(25) + "=\r");
    QCOMPARE(lines[1], QByteArray("=01").repeated(5));
}

void tst_Tarnel::qpRoundTrip()
{
    QRandomGenerator rng(1521);
    // Text with long lines, blanks at line ends and every byte value.
    static const char pool[] = "abc XYZ\t=.\n\xe9\x01";
    for (qsizetype n : roundTripLengths()) {
        QByteArray text(n, Qt::Uninitialized);
        // One byte in four is drawn from all 256 values, the others from the 13 characters of
        // pool; the bound 13 leaves out the literal's terminating NUL. A character added to pool
        // needs a larger bound.
        for (char &c : text)
            c = rng.bounded(4) == 0 ? char(rng.bounded(256)) : pool[rng.bounded(13)];
        text.replace('\r', 'r'); // CR LF would come back as LF
        for (bool crlf : { false, true }) {
            const QByteArray enc = quotedPrintableEncode(text, crlf);
            for (const QByteArray &line : enc.split('\n')) {
                // The CR is taken off in CR LF mode alone. In LF mode a CR would be an error of
                // the encoder, and the check of the characters below catches it.
                const QByteArray l = crlf && line.endsWith('\r') ? line.chopped(1) : line;
                QVERIFY(l.size() <= 76);
                // A blank at the end of an encoded line would not survive decoding.
                QVERIFY(!l.endsWith(' ') && !l.endsWith('\t'));
                for (char c : l)
                    QVERIFY(c == '\t' || (uchar(c) >= 32 && uchar(c) < 127));
            }
            // The decoder keeps hard line breaks as it finds them, so text encoded with CR LF
            // comes back with CR LF and not with its original LF.
            QByteArray expected = text;
            if (crlf)
                expected.replace('\n', "\r\n");
            QCOMPARE(quotedPrintableDecode(enc), expected);
        }
    }
}

void tst_Tarnel::uudecode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("plain");
    // The first character is the byte count: "#" is 35 - 32 = 3. "0V%T" less 32 gives 16, 54, 5
    // and 52, whose bits are 43 61 74, "Cat". The line with "`" has the count 0.
    QTest::newRow("simple") << QByteArray("begin 644 cat.txt\n#0V%T\n`\nend\n")
                            << QByteArray("Cat");
    QTest::newRow("text around") << QByteArray("Hi there\nbegin 644 cat.txt\n#0V%T\n`\nend\nbye\n")
                                 << QByteArray("Cat");
    QTest::newRow("CRLF") << QByteArray("begin 644 c\r\n#0V%T\r\n`\r\nend\r\n")
                          << QByteArray("Cat");
    // The count is 2, but two characters stand where a group has four. The missing ones read as
    // zero bits: 16 and 0 give 40 00.
    QTest::newRow("stripped trailing blanks")
        << QByteArray("begin 644 c\n\"0`\nend\n") << QByteArray("@\x00", 2);
    QTest::newRow("no end line") << QByteArray("begin 644 c\n#0V%T") << QByteArray("Cat");
    // "!00``" holds one byte: 16 and 16 give 010000 01, "A". The second file would add "B" if
    // decoding went on after the first "end".
    QTest::newRow("only the first file")
        << QByteArray("begin 644 a\n!00``\nend\nbegin 644 b\n!0@``\nend\n") << QByteArray("A");
    QTest::newRow("no begin line") << QByteArray("#0V%T\n`\nend\n") << QByteArray();
    // "begin" opens a file at the start of a line only, so nothing is decoded here.
    QTest::newRow("begin inside a line")
        << QByteArray("x begin 644 c\n#0V%T\nend\n") << QByteArray();
    // "M" promises 45 bytes, but the line has one group. The decoder must give the three bytes
    // that are there and not read on into the "end" line.
    QTest::newRow("length beyond the line")
        << QByteArray("begin 644 c\nM0V%T\nend\n") << QByteArray("Cat");
}

void tst_Tarnel::uudecode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, plain);
    QCOMPARE(Tarnel::uudecode(text), plain);
    // As with base64Encode(), the form with an output argument must replace the old content.
    QByteArray out("stale");
    Tarnel::uudecode(text, out);
    QCOMPARE(out, plain);
}

void tst_Tarnel::uuRoundTrip()
{
    QRandomGenerator rng(1986);
    for (qsizetype n : roundTripLengths()) {
        const QByteArray data = randomBytes(rng, n);
        const QByteArray encoded = Tarnel::uuencode(data, "f.bin");
        // The same lines as a plain reference encoder writes.
        QCOMPARE(encoded, QuelmTest::uuencode(data, "begin 644 f.bin"));
        // The text on both sides must not reach the result: decoding starts at the begin line and
        // stops at the end line.
        QCOMPARE(Tarnel::uudecode("some text\n" + encoded + "more text\n"), data);
    }
}

void tst_Tarnel::rfc2047_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("defaultCharset");
    QTest::addColumn<QString>("decoded");
    // The charset that decodeRFC2047String() reports: the name from the last word decoded, without
    // a language suffix, or the default charset when no word supplied a usable one.
    QTest::addColumn<QByteArray>("usedCharset");
    const QByteArray utf8("UTF-8");
    const QByteArray latin1("ISO-8859-1");

    // The examples of RFC 2047, section 8.
    QTest::newRow("from") << QByteArray("=?US-ASCII?Q?Keith_Moore?= <moore@cs.utk.edu>") << utf8
                          << QStringLiteral("Keith Moore <moore@cs.utk.edu>")
                          << QByteArray("US-ASCII");
    QTest::newRow("to") << QByteArray("=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?= <keld@dkuug.dk>")
                        << utf8 << QStringLiteral("Keld J\u00f8rn Simonsen <keld@dkuug.dk>")
                        << latin1;
    QTest::newRow("cc") << QByteArray("=?ISO-8859-1?Q?Andr=E9?= Pirard <PIRARD@vm1.ulg.ac.be>")
                        << utf8 << QStringLiteral("Andr\u00e9 Pirard <PIRARD@vm1.ulg.ac.be>")
                        << latin1;
    // The line break and blank between two adjacent words are dropped although their charsets
    // differ; the charset of the second is reported.
    QTest::newRow("subject") << QByteArray("=?ISO-8859-1?B?SWYgeW91IGNhbiByZWFkIHRoaXMgeW8=?=\n "
                                           "=?ISO-8859-2?B?dSB1bmRlcnN0YW5kIHRoZSBleGFtcGxlLg==?=")
                             << utf8
                             << QStringLiteral("If you can read this you understand the example.")
                             << QByteArray("ISO-8859-2");
    QTest::newRow("a") << QByteArray("(=?ISO-8859-1?Q?a?=)") << utf8 << QStringLiteral("(a)")
                       << latin1;
    // A blank between a word and plain text is text and stays; it is dropped only between two
    // words, as in the next row.
    QTest::newRow("a b") << QByteArray("(=?ISO-8859-1?Q?a?= b)") << utf8 << QStringLiteral("(a b)")
                         << latin1;
    QTest::newRow("ab") << QByteArray("(=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=)") << utf8
                        << QStringLiteral("(ab)") << latin1;
    QTest::newRow("ab, two blanks") << QByteArray("(=?ISO-8859-1?Q?a?=  =?ISO-8859-1?Q?b?=)")
                                    << utf8 << QStringLiteral("(ab)") << latin1;
    QTest::newRow("ab, folded") << QByteArray("(=?ISO-8859-1?Q?a?=\r\n    =?ISO-8859-1?Q?b?=)")
                                << utf8 << QStringLiteral("(ab)") << latin1;
    QTest::newRow("a_b") << QByteArray("(=?ISO-8859-1?Q?a_b?=)") << utf8 << QStringLiteral("(a b)")
                         << latin1;
    // Since the blank between words is dropped, a visible one has to be inside a word, here as
    // "_".
    QTest::newRow("a, _b") << QByteArray("(=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)") << utf8
                           << QStringLiteral("(a b)") << QByteArray("ISO-8859-2");
    // RFC 2231, section 5: a language after the charset.
    QTest::newRow("language") << QByteArray("=?US-ASCII*EN?Q?Keith_Moore?=") << utf8
                              << QStringLiteral("Keith Moore") << QByteArray("US-ASCII");

    QTest::newRow("lower-case encoding") << QByteArray("=?utf-8?b?w6k=?=") << latin1
                                         << QStringLiteral("\u00e9") << QByteArray("utf-8");
    // Each word switches back to ASCII at its end; the switch and the next
    // word's own escape together are no error.
    QTest::newRow("ISO-2022-JP words joined")
        << QByteArray("=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?= =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=")
        << utf8 << QStringLiteral("\u30c6\u30b9\u30c8\u30c6\u30b9\u30c8")
        << QByteArray("ISO-2022-JP");
    // C3 and A9 make one character only when the bytes of both words are joined before conversion.
    // "UTF-8" and "utf-8" must therefore count as the same charset; the first spelling is
    // reported.
    QTest::newRow("character split over two words")
        << QByteArray("=?UTF-8?Q?caf=C3?= =?utf-8?Q?=A9?=") << latin1 << QStringLiteral("caf\u00e9")
        << QByteArray("UTF-8");
    // No charset can write an unpaired surrogate back; a pair split over
    // two words stays whole.
    QTest::newRow("unpaired surrogates replaced")
        << QByteArray("=?utf-16be?b?3AA=?= =?utf-7?q?+3is?=") << utf8
        << QStringLiteral("\ufffd\ufffd") << QByteArray("utf-7");
    // The words hold D83D and DE00, the two halves of U+1F600; converted one by one, each would be
    // an unpaired surrogate.
    QTest::newRow("surrogate pair over two words")
        << QByteArray("=?utf-16be?b?2D0=?= =?utf-16be?b?3gA=?=") << utf8
        << QStringLiteral("\U0001F600") << QByteArray("utf-16be");
    QTest::newRow("plain bytes in the default charset")
        << QByteArray("caf\xc3\xa9") << utf8 << QStringLiteral("caf\u00e9") << utf8;
    QTest::newRow("plain bytes in Latin-1")
        << QByteArray("caf\xc3\xa9") << latin1 << QStringLiteral("caf\u00c3\u00a9") << latin1;
    QTest::newRow("empty default reads Latin-1") << QByteArray("\xe9t\xe9") << QByteArray()
                                                 << QStringLiteral("\u00e9t\u00e9") << QByteArray();
    // The word is still unpacked, but its bytes C3 A9 are read in the default charset, which is
    // then the one reported.
    QTest::newRow("unknown charset uses the default")
        << QByteArray("=?x-no-such-charset?Q?=C3=A9?=") << utf8 << QStringLiteral("\u00e9") << utf8;
    QTest::newRow("unknown encoding kept")
        << QByteArray("=?utf-8?x?abc?=") << utf8 << QStringLiteral("=?utf-8?x?abc?=") << utf8;
    QTest::newRow("unclosed word kept")
        << QByteArray("a =?utf-8?q?abc") << utf8 << QStringLiteral("a =?utf-8?q?abc") << utf8;
    QTest::newRow("word broken by a line end kept")
        << QByteArray("=?utf-8?q?a\nb?=") << utf8 << QStringLiteral("=?utf-8?q?a\nb?=") << utf8;
    QTest::newRow("empty charset kept")
        << QByteArray("=??q?a?=") << utf8 << QStringLiteral("=??q?a?=") << utf8;
    QTest::newRow("empty text") << QByteArray("x=?utf-8?q?"
                                              "?=y")
                                << latin1 << QStringLiteral("xy") << QByteArray("utf-8");
    QTest::newRow("text between words stays") << QByteArray("=?utf-8?q?a?= - =?utf-8?q?b?=") << utf8
                                              << QStringLiteral("a - b") << QByteArray("utf-8");
    // The first "=?" opens no valid word. It is kept as text, and the search must resume right
    // after it to find the real word.
    QTest::newRow("malformed then valid")
        << QByteArray("=?=?utf-8?q?=41?=") << utf8 << QStringLiteral("=?A") << QByteArray("utf-8");
    QTest::newRow("empty") << QByteArray() << utf8 << QString() << utf8;
}

void tst_Tarnel::rfc2047()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, defaultCharset);
    QFETCH(QString, decoded);
    QFETCH(QByteArray, usedCharset);
    // A value that no row expects, so a call that leaves used untouched fails.
    QByteArray used("stale");
    QCOMPARE(decodeRFC2047String(text, &used, defaultCharset, NoOption), decoded);
    QCOMPARE(used, usedCharset);
    // The charset pointer may be null, and leaving out the option must give the same as NoOption.
    QCOMPARE(decodeRFC2047String(text, nullptr, defaultCharset), decoded);
}

void tst_Tarnel::rfc2047CharsetOptions()
{
    // The same bytes, C3 A9, stand inside a word labelled Latin-1 and as plain text, so the two
    // results below differ only in how the word is read.
    const QByteArray text("=?ISO-8859-1?Q?=C3=A9?= \xc3\xa9");
    QByteArray used;
    QCOMPARE(decodeRFC2047String(text, &used, "UTF-8", NoOption),
             QStringLiteral("\u00c3\u00a9 \u00e9"));
    QCOMPARE(used, QByteArray("ISO-8859-1"));
    QCOMPARE(decodeRFC2047String(text, &used, "UTF-8", ForceDefaultCharset),
             QStringLiteral("\u00e9 \u00e9"));
    // With the default forced, the reported charset is the one used and not the word's label.
    QCOMPARE(used, QByteArray("UTF-8"));

    // Many openings that never close must not cost a scan each.
    QByteArray hostile;
    // 1.4 million bytes. A scan to the end for each of the 200000 openings would take about 1.4e11
    // steps, so work that grows with the square of the input shows as a hanging test.
    for (int i = 0; i < 200000; ++i)
        hostile += "=?a?q?b";
    // Nothing is a complete word, so the text stays as it is, with one character for each ASCII
    // byte.
    QCOMPARE(decodeRFC2047String(hostile, nullptr, "UTF-8").size(), hostile.size());
}

void tst_Tarnel::codecForName_data()
{
    QTest::addColumn<QByteArray>("name");
    // Empty when no codec should be found.
    QTest::addColumn<QByteArray>("codecName");
    QTest::newRow("base64") << QByteArray("base64") << QByteArray("base64");
    QTest::newRow("BASE64") << QByteArray("BASE64") << QByteArray("base64");
    // Case does not matter in the lookup, but "b" is a codec with a name of its own and not an
    // alias that reports "base64".
    QTest::newRow("B") << QByteArray("B") << QByteArray("b");
    QTest::newRow("b") << QByteArray("b") << QByteArray("b");
    QTest::newRow("Q") << QByteArray("Q") << QByteArray("q");
    QTest::newRow("q") << QByteArray("q") << QByteArray("q");
    QTest::newRow("rfc2231") << QByteArray("x-quelm-rfc2231") << QByteArray("x-quelm-rfc2231");
    QTest::newRow("rfc2231 upper")
        << QByteArray("X-Quelm-RFC2231") << QByteArray("x-quelm-rfc2231");
    QTest::newRow("unknown") << QByteArray("x") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // This row and "longer" show that the whole name has to match, not just a common beginning.
    QTest::newRow("prefix only") << QByteArray("base6") << QByteArray();
    QTest::newRow("longer") << QByteArray("base644") << QByteArray();
}

void tst_Tarnel::codecForName()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, codecName);
    const Codec *codec = Codec::codecForName(name);
    if (codecName.isEmpty()) {
        QVERIFY(!codec);
        return;
    }
    // Returns from the slot on failure, so the lines below never use a null pointer.
    QVERIFY(codec);
    QCOMPARE(QByteArray(codec->name()), codecName);
    QCOMPARE(Codec::codecForName(name), codec); // one object for the life of the process
}

void tst_Tarnel::codecSizes()
{
    const Codec *base64 = Codec::codecForName("base64");
    const Codec *b = Codec::codecForName("b");
    for (qsizetype n : roundTripLengths()) {
        // The value of the bytes is irrelevant, since the length of base64 text depends on their
        // number alone.
        const QByteArray data(n, '\xff');
        const QByteArray enc = base64Encode(data, true);
        // What a body holds: the base64 text and one LF after it.
        QVERIFY(base64->maxEncodedSizeFor(n) >= enc.size() + (n ? 1 : 0));
        // In CR LF mode each LF inside the text gains a CR, and the final line end takes two
        // bytes. For n = 58 that is 81 + 1 + 2 = 84. Empty data has no line end.
        QVERIFY(base64->maxEncodedSizeFor(n, Codec::NewlineCRLF)
                >= enc.size() + enc.count('\n') + (n ? 2 : 0));
        QVERIFY(b->maxEncodedSizeFor(n) >= base64Encode(data, false).size());
        QVERIFY(base64->maxDecodedSizeFor(enc.size()) >= n);
        // The tighter case: without line breaks there are fewer characters for the same n bytes,
        // 76 for 57.
        QVERIFY(base64->maxDecodedSizeFor(base64Encode(data, false).size()) >= n);
    }
}

void tst_Tarnel::codecDecodes_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("decoded");
    // "_" is a blank, and the hexadecimal digits may be in either case. The "=" at the end is
    // kept, whereas quotedPrintableDecode() drops it as a soft break.
    QTest::newRow("q") << QByteArray("Q") << QByteArray("a_b=3D=c3=A9=")
                       << QByteArray("a b=\xc3\xa9=");
    QTest::newRow("q keeps percent") << QByteArray("q") << QByteArray("%41") << QByteArray("%41");
    QTest::newRow("q cut escape") << QByteArray("q") << QByteArray("x=4") << QByteArray("x=4");
    // Here "%" starts an escape and "_" is an ordinary character, the reverse of "q"; the cut "%4"
    // is kept.
    QTest::newRow("rfc2231") << QByteArray("x-quelm-rfc2231") << QByteArray("a%20b_%e9%4")
                             << QByteArray("a b_\xe9%4");
    QTest::newRow("rfc2231 keeps equals")
        << QByteArray("x-quelm-rfc2231") << QByteArray("=41") << QByteArray("=41");
    QTest::newRow("b") << QByteArray("B") << QByteArray("w6k=") << QByteArray("\xc3\xa9");
    QTest::newRow("base64 lines") << QByteArray("base64") << QByteArray("Zm9v\nYmFy\n")
                                  << QByteArray("foobar");
}

void tst_Tarnel::codecDecodes()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, decoded);
    const Codec *c = Codec::codecForName(codec);
    QVERIFY(c);
    // Room for the codec's own upper bound, so a single decode() call has to finish.
    QByteArray out(c->maxDecodedSizeFor(encoded.size()), Qt::Uninitialized);
    std::unique_ptr<Decoder> d(c->makeDecoder());
    const char *in = encoded.constData();
    char *o = out.data();
    QVERIFY(d->decode(in, in + encoded.size(), o, out.constData() + out.size()));
    QCOMPARE(in, encoded.constData() + encoded.size());
    // The bound may exceed what was written; o marks the real end.
    out.truncate(o - out.constData());
    QCOMPARE(out, decoded);
}

void tst_Tarnel::decodersWithSmallBuffers()
{
    QRandomGenerator rng(7);
    // Random bytes, weighted towards each codec's special bytes.
    static const char special[] = "=%_?\n\rAZaz09+/";
    for (const char *name : { "base64", "b", "q", "x-quelm-rfc2231" }) {
        const Codec *codec = Codec::codecForName(name);
        for (int round = 0; round < 200; ++round) {
            QByteArray input = randomBytes(rng, rng.bounded(300));
            for (char &c : input) {
                // About half the bytes are replaced from the 14 characters of special; sizeof
                // counts the terminating NUL too, hence the - 1.
                if (rng.bounded(2))
                    c = special[rng.bounded(int(sizeof special - 1))];
            }
            // With a buffer of the bound the codec gives, one call suffices.
            const qsizetype bound = codec->maxDecodedSizeFor(input.size());
            // The reference is the decoder's own result in one call, so this test shows that
            // buffer size does not matter; whether the result is right is for the other tests to
            // show.
            std::unique_ptr<Decoder> whole(codec->makeDecoder());
            // The spare byte keeps buf.data() usable when the bound is 0. The decoder is not told
            // of it: the end passed below is buf.data() + bound.
            std::vector<char> buf(size_t(bound) + 1);
            const char *in = input.constData();
            char *out = buf.data();
            QVERIFY2(whole->decode(in, in + input.size(), out, buf.data() + bound), name);
            const QByteArray expected(buf.data(), out - buf.data());

            for (qsizetype chunk : { 1, 2, 3, 5 })
                QCOMPARE(decodeInChunks(codec, input, chunk), expected);
            // No room at all: nothing written, and done only when nothing was due.
            const QByteArray none = decodeInChunks(codec, input, 0);
            QVERIFY(none.isEmpty());
        }
    }
}

// Runs the slots without creating an application object, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(tst_Tarnel)

#include "tst_tarnel.moc"
