<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>DispositionModifier</name>
    <message>
        <source>The message sent on ${date} to ${to} with subject &quot;${subject}&quot; has been displayed. This is no guarantee that the message has been read or understood.</source>
        <translation>Die am ${date} an ${to} gesendete Nachricht mit dem Betreff „${subject}“ wurde angezeigt. Dies ist keine Garantie dafür, dass die Nachricht gelesen oder verstanden wurde.</translation>
    </message>
    <message>
        <source>The message sent on ${date} to ${to} with subject &quot;${subject}&quot; has been deleted unseen. This is no guarantee that the message will not be &quot;undeleted&quot; and nonetheless read later on.</source>
        <translation>Die am ${date} an ${to} gesendete Nachricht mit dem Betreff „${subject}“ wurde ungelesen gelöscht. Dies ist keine Garantie dafür, dass die Nachricht nicht „wiederhergestellt“ und trotzdem später gelesen wird.</translation>
    </message>
    <message>
        <source>The message sent on ${date} to ${to} with subject &quot;${subject}&quot; has been dispatched. This is no guarantee that the message will not be read later on.</source>
        <translation>Die am ${date} an ${to} gesendete Nachricht mit dem Betreff „${subject}“ wurde weitergeleitet. Dies ist keine Garantie dafür, dass die Nachricht nicht später gelesen wird.</translation>
    </message>
    <message>
        <source>The message sent on ${date} to ${to} with subject &quot;${subject}&quot; has been processed by some automatic means.</source>
        <translation>Die am ${date} an ${to} gesendete Nachricht mit dem Betreff „${subject}“ wurde automatisch verarbeitet.</translation>
    </message>
    <message>
        <source>The message sent on ${date} to ${to} with subject &quot;${subject}&quot; has been acted upon. The sender does not wish to disclose more details to you than that.</source>
        <translation>Die am ${date} an ${to} gesendete Nachricht mit dem Betreff „${subject}“ wurde bearbeitet. Der Absender möchte Ihnen darüber hinaus keine Einzelheiten mitteilen.</translation>
    </message>
    <message>
        <source>Generation of a Message Disposition Notification for the message sent on ${date} to ${to} with subject &quot;${subject}&quot; failed. Reason is given in the Failure: header field below.</source>
        <translation>Die Erstellung einer Empfangsbestätigung (Message Disposition Notification) für die am ${date} an ${to} gesendete Nachricht mit dem Betreff „${subject}“ ist fehlgeschlagen. Der Grund steht unten im Kopfzeilenfeld „Failure:“.</translation>
    </message>
</context>
</TS>
