// The lossless conversion between byte texts and QString: a table of tricky byte strings, every
// string of up to two bytes, and a comparison with Qt's own UTF-8 decoder where that one reads
// the bytes as text.
#include "gui/common/text_bytes.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>
#include <string>
#include <vector>

using namespace vestrel;

namespace {

// The character that stands for byte b.
QString B(unsigned char b) {
    // Byte 0xE9 becomes U+EFE9. The bytes from 0x80 to 0xFF thus take up U+EF80 to U+EFFF, the
    // reserved block.
    return QString(QChar(char16_t(0xEF00 + b)));
}

// One character by its code point (not through a decoder, which would drop a leading U+FEFF).
QString U(char32_t c) {
    // One QChar holds a code point below 0x10000; a higher one needs a surrogate pair, so U+1F600
    // becomes D83D DE00.
    if (c < 0x10000) {
        return QString(QChar(char16_t(c)));
    }
    return QString(QChar(QChar::highSurrogate(c))) + QChar(QChar::lowSurrogate(c));
}

// What Qt's strict decoder makes of the bytes, when it finds nothing wrong with them.
std::optional<QString> QtText(const std::string& bytes) {
    // Stateless makes an unfinished sequence at the end an error instead of something kept for a
    // next call. ConvertInitialBom keeps a leading U+FEFF in the text, as ToQString does.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // decode does its work when its result is turned into a QString, so hasError may be asked only
    // after this line.
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

bool HoldsByteChar(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= kFirstByteChar && c.unicode() <= kLastByteChar) {
            return true;
        }
    }
    return false;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is no test itself: it
// fills the table from which its namesake fetches one row per run.
class TextBytesTest : public QObject {
    Q_OBJECT

private slots:
    void conversion_data();
    void conversion();
    void everyByteStringOfUpToTwoBytes();
    void agreesWithQtWhereTheBytesAreText();
    void textFromElsewhere_data();
    void textFromElsewhere();
    void addresses_data();
    void addresses();
};

void TextBytesTest::conversion_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // The size is passed along because a byte array built from the bare pointer would stop at the
    // first NUL.
    const auto row = [](const char* name, std::string bytes, QString text) {
        QTest::newRow(name) << QByteArray(bytes.data(), qsizetype(bytes.size())) << text;
    };
    row("empty", "", "");
    row("ASCII", "Cafe, fox & <b>", "Cafe, fox & <b>");
    // The length of 5 is given because a string built from the literal alone would end before the
    // NUL.
    row("NUL and controls", std::string("a\0b\x01\x7f", 5),
        QString(QChar(u'a')) + QChar(0) + "b" + QChar(1) + QChar(0x7f));
    // 0xE9 opens a three-byte sequence, but nothing follows it, so it is shown as its own byte
    // character.
    row("8-bit code page", "Caf\xe9", "Caf" + B(0xE9));
    row("valid two-byte", "Caf\xc3\xa9", "Caf" + U(0xE9));
    row("valid three-byte", "\xe2\x82\xac", U(0x20AC));
    row("valid four-byte", "\xf0\x9f\x98\x80", U(0x1F600));
    row("highest code point", "\xf4\x8f\xbf\xbf", U(0x10FFFF));
    row("replacement character itself", "\xef\xbf\xbd", U(0xFFFD));
    // The literal is in two parts because the a after \xbf would be read as one more hex digit.
    row("byte-order mark",
        "\xef\xbb\xbf"
        "a",
        U(0xFEFF) + "a");
    row("lone continuation bytes",
        "a\x80"
        "b\xbf",
        "a" + B(0x80) + "b" + B(0xBF));
    // Read loosely, C0 AF would give "/", which goes back as the single byte 2F. Refusing overlong
    // forms is what keeps the conversion lossless.
    row("overlong two-byte", "\xc0\xaf", B(0xC0) + B(0xAF));
    row("overlong C1", "\xc1\xbf", B(0xC1) + B(0xBF));
    row("overlong three-byte", "\xe0\x80\xaf", B(0xE0) + B(0x80) + B(0xAF));
    row("overlong four-byte", "\xf0\x80\x80\xaf", B(0xF0) + B(0x80) + B(0x80) + B(0xAF));
    // These bytes would give U+D800, a surrogate, which UTF-8 does not allow; the next row is the
    // last code point before that range.
    row("encoded surrogate", "\xed\xa0\x80", B(0xED) + B(0xA0) + B(0x80));
    row("last before surrogates", "\xed\x9f\xbf", U(0xD7FF));
    // These bytes would give U+110000, one past the highest code point.
    row("above U+10FFFF", "\xf4\x90\x80\x80", B(0xF4) + B(0x90) + B(0x80) + B(0x80));
    row("F5 lead", "\xf5\x80\x80\x80", B(0xF5) + B(0x80) + B(0x80) + B(0x80));
    row("truncated at the end", "x\xe2\x82", "x" + B(0xE2) + B(0x82));
    row("truncated before ASCII",
        "\xe2\x82"
        "A",
        B(0xE2) + B(0x82) + "A");
    // The fourth byte is missing and C3 starts a new character, so three bytes stand alone and the
    // valid pair after them is still read as text.
    row("truncated four-byte then valid", "\xf0\x9f\x98\xc3\xa9",
        B(0xF0) + B(0x9F) + B(0x98) + U(0xE9));
    row("lead then lead", "\xc3\xc3\xa9", B(0xC3) + U(0xE9));
    // Valid UTF-8 for U+EF80, but that character already stands for the byte 0x80 and would go
    // back as that one byte. Its three bytes are therefore shown one by one.
    row("first reserved character", "\xee\xbe\x80", B(0xEE) + B(0xBE) + B(0x80));
    row("last reserved character", "\xee\xbf\xbf", B(0xEE) + B(0xBF) + B(0xBF));
    row("just below the block", "\xee\xbd\xbf", U(0xEF7F));
    row("just above the block", "\xef\x80\x80", U(0xF000));
    row("mixed text and bytes", "r\xe9sum\xc3\xa9 \xff!",
        "r" + B(0xE9) + "sum" + U(0xE9) + " " + B(0xFF) + "!");
    // In rising order no lead byte is followed by a continuation byte, so nothing here forms a
    // character and all 128 bytes stand for themselves.
    std::string high;
    QString highText;
    for (int b = 0x80; b <= 0xFF; ++b) {
        high += char(b);
        highText += B(static_cast<unsigned char>(b));
    }
    row("every byte from 0x80 up", high, highText);
}

void TextBytesTest::conversion() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const std::string input(bytes.constData(), size_t(bytes.size()));
    const QString shown = ToQString(input);
    QCOMPARE(shown, text);
    // The way back is checked on each row, since a right-looking text could still lose bytes.
    QCOMPARE(ToBytes(shown), input);
}

void TextBytesTest::everyByteStringOfUpToTwoBytes() {
    // A first of -1 means no first byte, so the same inner loop also covers the 256 strings of one
    // byte.
    for (int first = -1; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            std::string bytes;
            if (first >= 0) {
                bytes += char(first);
            }
            bytes += char(second);
            const QString text = ToQString(bytes);
            if (ToBytes(text) != bytes) {
                QFAIL(qPrintable(QString("no round trip for %1 %2").arg(first).arg(second)));
            }
        }
    }
}

// Longer random strings, weighted toward the bytes that make or break UTF-8: where Qt reads
// them as text without any character of the reserved block, both read the same text.
void TextBytesTest::agreesWithQtWhereTheBytesAreText() {
    // The fixed seed repeats the same strings on every run.
    QRandomGenerator random(20240611);
    const std::vector<unsigned char> interesting = {
        0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2,
        0xC3, 0xDF, 0xE0, 0xE2, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    int agreed = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string bytes;
        const int length = 1 + int(random.bounded(6));
        for (int i = 0; i < length; ++i) {
            // One draw in four takes any byte at all, the other three take one from the list
            // above.
            bytes += char(random.bounded(4) == 0
                              ? random.bounded(256)
                              : interesting[random.bounded(quint32(interesting.size()))]);
        }
        const QString text = ToQString(bytes);
        QCOMPARE(ToBytes(text), bytes);
        const std::optional<QString> qt = QtText(bytes);
        // Where Qt reads a reserved character, ToQString shows its three bytes instead, so the two
        // texts differ by design and are not compared.
        if (qt && !HoldsByteChar(*qt)) {
            QCOMPARE(text, *qt);
            ++agreed;
        } else {
            // Not text to Qt: at least one byte is shown as itself.
            QVERIFY(HoldsByteChar(text));
        }
    }
    QVERIFY(agreed > 1000); // the comparison did take place
}

// Texts typed or pasted into a widget: characters of the reserved block stand for their bytes,
// a lone surrogate cannot be written as UTF-8.
void TextBytesTest::textFromElsewhere_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("typed text") << (QString("Caf") + U(0xE9)) << QByteArray("Caf\xc3\xa9");
    // U+EFE9 goes back as the byte E9, not as its own UTF-8 form EE BF A9.
    QTest::newRow("reserved character") << B(0xE9) << QByteArray("\xe9");
    QTest::newRow("astral character") << U(0x1F600) << QByteArray("\xf0\x9f\x98\x80");
    // The surrogate becomes U+FFFD, written EF BF BD, and the letter after it survives. Such a
    // text does not come back as it was.
    QTest::newRow("lone high surrogate") << (QString(QChar(char16_t(0xD800))) + "a")
                                         << QByteArray("\xef\xbf\xbd"
                                                       "a");
    QTest::newRow("lone low surrogate")
        << QString(QChar(char16_t(0xDC00))) << QByteArray("\xef\xbf\xbd");
}

void TextBytesTest::textFromElsewhere() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToBytes(text), std::string(bytes.constData(), size_t(bytes.size())));
}

void TextBytesTest::addresses_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("encoded"); // as the opener receives it

    QTest::newRow("plain") << QByteArray("http://a.example/p?q=1")
                           << QByteArray("http://a.example/p?q=1");
    // The byte is escaped as it stands. Taken as a Latin-1 letter it would become %C3%A9 and name
    // another address.
    QTest::newRow("8-bit byte") << QByteArray("http://a.example/caf\xe9")
                                << QByteArray("http://a.example/caf%E9");
    QTest::newRow("UTF-8 text") << QByteArray("http://a.example/caf\xc3\xa9")
                                << QByteArray("http://a.example/caf%C3%A9");
    QTest::newRow("blanks around")
        << QByteArray(" \thttp://a.example/x \r\n") << QByteArray("http://a.example/x");
    // The escape %20 must not turn into %2520; the hex digits of %e9 come out in upper case.
    QTest::newRow("escapes kept") << QByteArray("http://a.example/a%20b%e9")
                                  << QByteArray("http://a.example/a%20b%E9");
}

void TextBytesTest::addresses() {
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, encoded);
    const QUrl url = ToWebUrl(std::string(address.constData(), size_t(address.size())));
    QVERIFY(url.isValid());
    QCOMPARE(url.toEncoded(), encoded);

    const QUrl file = ToFileUrl("/opt/caf\xe9 tools/Vestrel.html");
    QCOMPARE(file.toEncoded(), QByteArray("file:///opt/caf%E9%20tools/Vestrel.html"));
    // For a plain ASCII path the result must equal the one Qt builds itself.
    QCOMPARE(ToFileUrl("/opt/vestrel tools/Vestrel.html"),
             QUrl::fromLocalFile("/opt/vestrel tools/Vestrel.html"));
}

// Starts without a GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(TextBytesTest)

#include "text_bytes_gui_test.moc"
