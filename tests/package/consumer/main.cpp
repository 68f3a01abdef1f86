// Uses the installed library through its umbrella header only.
#include <quelm.h>

#include <cstdio>
#include <memory>

int main()
{
    std::unique_ptr<Quelm::Headers::Base> subject(Quelm::Headers::createHeader("subject"));
    if (!subject)
        return 1;
    subject->fromUnicodeString(QString::fromUtf8("Grüße aus Köln"));
    const QByteArray wire = subject->as7BitString(true);
    std::printf("%s\n", wire.constData());
    return subject->asUnicodeString() == QString::fromUtf8("Grüße aus Köln") ? 0 : 1;
}
