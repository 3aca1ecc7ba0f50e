#!/usr/bin/env python3
"""Writes external.lng (code page 437, CR LF) from the German texts below, checking each
text against its room and the conversions of the built-in English message."""
import re
import sys

# (room, English conversions, German text); index = position in the list.
MESSAGES = [
    (50, "", "Fehler beim Lesen des Installationsskripts"),
    (10, "", "Einlegen"),
    (10, "", "Zeile"),
    (20, "", " Weiter "),
    (20, "", " Abbrechen "),
    (10, "", " Ja "),
    (10, "", " Nein "),
    (10, "", "Pfad:"),
    (20, "", "DOS meldet: "),
    (20, "", "Kopierfehler"),
    (20, "", "Schreibfehler"),
    (40, "", " Zip-Datei nicht gefunden"),
    (30, "", " Zip-Datei besch\u00e4digt"),
    (30, "", " Zip-Datei verschl\u00fcsselt"),
    (30, "", "Ung\u00fcltiger Befehl"),
    (30, "%s", "\u00dcbergehe     %s"),
    (30, "%s%s", "Kopiere %s nach %s"),
    (30, "%s%s", "H\u00e4nge %s an %s an"),
    (40, "", "Zu wenig Speicher"),
    (40, "", " Zip-Schreibfehler - Platte voll?"),
    (30, "", "Ung\u00fcltige Platzangabe"),
    (50, "", " Zip-Ausgabedatei nicht anlegbar"),
    (40, "", "Ung\u00fcltiger Zip-Dateikopf"),
    (50, "", "Fehler beim Start des n\u00e4chsten Programms"),
    (30, "", "Unerwartetes Dateiende"),
    (30, "%s", "Gefundener Befehl: %s"),
    (40, "", "Sind diese Angaben richtig?"),
    (30, "", "<< Zu wenig Platz? >>"),
    (30, "", "Was m\u00f6chten Sie tun?"),
    (40, "", "Zielverzeichnisse"),
    (30, "", "<< Datei existiert bereits >>"),
    (30, "", "<< Neuere Datei vorhanden >>"),
    (30, "", "<< Config.sys fehlt >>"),
    (30, "", "Taste f\u00fcr neuen Versuch..."),
    (30, "%s", "Installiere von %s "),
    (50, "", "Config.sys wird ge\u00e4ndert..."),
    (40, "", "Verzeichnisse werden angelegt"),
    (40, "%s", "Bitte %s einlegen, dann Enter..."),
    (40, "", "Es wird versucht, fortzufahren."),
    (40, "", "Fehler beim \u00d6ffnen von install.001"),
    (40, "", "Erwartete Angabe fehlt"),
    (40, "", "Fehler beim Anlegen des Verzeichnisses"),
    (60, "", "Systemfehler - Verzeichniswechsel fehlgeschlagen"),
    (40, "", "Schreibfehler - Platte voll?"),
    (40, "", "Erster Teil der geteilten Datei fehlt"),
    (40, "", "Die Zielplatte ist wohl voll"),
    (50, "%c%ld", "Freier Platz auf Laufwerk %c: -> %ld"),
    (50, "%ld", "Ben\u00f6tigter Platz -> %ld"),
    (70, "", "<< Config.sys muss eventuell ge\u00e4ndert werden >>"),
    (50, "", "Auswahl der Programmteile"),
    (40, "", "M\u00f6chten Sie diese Datei ersetzen?"),
    (40, "", "Noch ein Modul installieren?"),
    (50, "", "die Installationsdiskette des n\u00e4chsten Moduls"),
    (50, "", "Falsche Diskette oder Datei nicht gefunden."),
    (50, "", "Ein nicht behebbarer Fehler ist aufgetreten:"),
    (50, "", "DOS 3.0 oder h\u00f6her wird ben\u00f6tigt"),
    (50, "", "Datei kann nicht auf sich selbst kopiert werden"),
    (50, "", ""),
    (60, "", ""),
    (50, "", "Systemfehler - aktuelles Verzeichnis nicht lesbar"),
    (60, "", "Verzeichnisse d\u00fcrfen h\u00f6chstens 65 Zeichen lang sein"),
    (70, "%d", "Dieses Programm ben\u00f6tigt mindestens eine 80%d-CPU."),
    (50, "", "Der eingegebene Zielpfad ist ung\u00fcltig."),
    (80, "%d%d", "Dieses Programm ben\u00f6tigt MS-DOS %d.%d oder h\u00f6her."),
    (60, "", "Dieses Programm ben\u00f6tigt einen Koprozessor."),
    (60, "%d", "Dieses Programm ben\u00f6tigt %dk freien Speicher."),
    (70, "", "Config.sys nicht ge\u00e4ndert - FILES ist schon richtig."),
    (60, "", "Bitte eine Taste dr\u00fccken, oder Escape zum Beenden..."),
    (60, "", "Bitte eine Taste dr\u00fccken..."),
    (60, "", "Taste dr\u00fccken zum Beenden..."),
    (60, "", "Unerwartetes Dateiende - END oder DISK erwartet"),
    (70, "", "Das Verzeichnis dieses Eintrags kann nicht ge\u00e4ndert werden"),
    (70, "", "Ein externes Programm konnte nicht ausgef\u00fchrt werden."),
    (70, "", "DOS meldete zu diesem Fehler:"),
    (80, "", "Bitte geben Sie den Zielpfad als g\u00fcltigen DOS-Pfad ein."),
    (90, "", "Bitte geben Sie das Verzeichnis Ihrer Config.sys an (Escape bricht ab.)"),
    (110, "", "Entweder wurde die Angabe falsch eingegeben, oder die Datei ist nicht in diesem Verzeichnis."),
    (97, "", "Bitte legen Sie die richtige Diskette ein und dr\u00fccken Sie Enter..."),
    (140, "", "Bitte markieren Sie mit der Leertaste die Programmteile, die Sie zus\u00e4tzlich installieren m\u00f6chten."),
    (157, "", "Bitte lesen Sie in Ihrer Dokumentation nach, wie Sie von Hand installieren, falls sich der Fehler nicht beheben l\u00e4sst."),
    (174, "", "Sie haben Escape gedr\u00fcckt, um die Installation abzubrechen und zu DOS zur\u00fcckzukehren.  Wenn Sie wirklich abbrechen wollen, dr\u00fccken Sie noch einmal Escape - sonst"),
    (253, "", "Entweder wurde Config.sys nicht gefunden, oder FILES= ist kleiner als dieses Programm es braucht.  Soll die Installation Config.sys entsprechend \u00e4ndern? "),
    (233, "", "Es ist weniger Platz frei, als dieses Programm braucht.  Wenn Sie zum ersten Mal installieren (also keine bestehende Installation \u00fcberschreiben), sollten Sie abbrechen und erst Platz schaffen."),
    (222, "", "Die Installationsdiskette kann nicht das Ziel sein. "),
    (252, "", "Das eingegebene Ziellaufwerk gibt es auf diesem Rechner nicht.  Bitte geben Sie einen g\u00fcltigen Laufwerksbuchstaben ein. Ist Ihr Ziel zum Beispiel C:\\PROGRAMM, geben Sie hier 'C' ein."),
    (30, "", "Verzeichnis zu lang"),
    (30, "", "Nicht unterst\u00fctzte Zip-Version"),
    (40, "", "Unbekannte Kompressionsmethode"),
    (50, "", "Unbekannter Dateityp (weder Bin\u00e4r noch Text)"),
    (39, "", "Keine Zip-Datei"),
    (20, "%s", "Suche %s"),
    (40, "", "Marke nicht gefunden"),
    (70, "", "<< Autoexec.bat muss eventuell ge\u00e4ndert werden >>"),
    (230, "", "Entweder wurde Autoexec.bat nicht gefunden, oder der n\u00f6tige PATH-Eintrag fehlt. Soll die Installation Autoexec.bat entsprechend \u00e4ndern?"),
    (87, "", "Bitte geben Sie das Verzeichnis Ihrer Autoexec.bat an (Escape bricht ab.)"),
    (40, "", "<< Autoexec.bat fehlt >>"),
    (40, "", "Autoexec.bat wird ge\u00e4ndert..."),
    (70, "", "Autoexec.bat nicht ge\u00e4ndert - PATH ist schon richtig."),
    (30, "", "Fehler beim Entpacken"),
    (10, "", "Grund:"),
    (50, "", "Config.sys nicht ge\u00e4ndert - Schreibfehler"),
    (10, "", " Anlegen "),
    (20, "", " Nochmal "),
    (20, "", "<< Hinweis >>"),
]
assert len(MESSAGES) == 104, len(MESSAGES)

CHUNK = 70  # characters per line; longer texts continue on the next line


def conversions(text):
    return "".join(re.findall(r"%(?:l?d|s|c|02d)", text))


out = ["; Deutsche Texte fuer Wrenfold: eine Zeile je Meldung, in der Reihenfolge des Katalogs.",
       "; Eine Zeile, deren zweites Feld mit \\ beginnt, wird in der naechsten fortgesetzt.",
       "; Zeilen mit ; in der ersten Spalte sind Kommentare."]
for index, (room, convs, text) in enumerate(MESSAGES):
    if len(text) > room:
        sys.exit(f"message {index}: {len(text)} characters, room {room}")
    if conversions(text) != convs:
        sys.exit(f"message {index}: conversions {conversions(text)!r}, expected {convs!r}")
    if '"' in text:
        sys.exit(f"message {index}: double quote in text")
    text.encode("cp437")
    if not text:
        out.append(f'; {index}: unbenutzt')
        out.append('"-"')
        continue
    pieces = [text[i:i + CHUNK] for i in range(0, len(text), CHUNK)]
    for n, piece in enumerate(pieces):
        out.append(f'"{piece}"' + (",\\" if n + 1 < len(pieces) else ""))

data = ("\r\n".join(out) + "\r\n").encode("cp437")
open(sys.argv[1] if len(sys.argv) > 1 else "external.lng", "wb").write(data)
