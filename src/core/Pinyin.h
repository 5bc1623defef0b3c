#pragma once

#include <QString>
#include <QStringList>

// Pinyin initials of Chinese text. Words read as words: the text is cut into the longest phrases of a
// phrase dictionary with frequencies (the fewest pieces, the more frequent phrases on a tie), each
// phrase takes the initials of its reading, a character outside any phrase its most common reading.
// The dictionary is Debian's rime-data-pinyin-simp (simplified characters, the readings and
// frequencies of the Android pinyin input method); characters it lacks take ICU's Han-Latin reading.
// Every other character stays as it is, Latin letters in their own case.
enum class PinyinName {
    Thing, // an item, a shop, a company
    Person, // a person's name: its first character (or compound surname) reads as a surname (曾 Z, 单 S)
    Guess, // a customer: a person's name when it looks like one (LooksLikePersonName), else a thing
};
QString PinyinInitials(const QString& text, PinyinName kind = PinyinName::Thing);

// The initials of every reading of the text's polyphonic characters, the likely one (PinyinInitials)
// first, then by how common the readings are; at most `limit` codes. 长城 gives CC, ZC.
QStringList PinyinReadings(const QString& text, PinyinName kind, int limit = 8);

// What PYQT keeps for search: the name's other readings, and for a customer the initials of its contact
// (a person), one code a line, within 255 characters; empty when there is nothing to add.
QString PinyinOtherReadings(const QString& name, PinyinName kind, const QString& contact = QString());

// Two to four Chinese characters starting with a common surname (or a compound one), and no word the
// dictionary knows as a whole (单车, 解放): 张三, 曾伟, 欧阳娜娜.
bool LooksLikePersonName(const QString& text);

// Where the phrase dictionary is read from, and whether it was found (the initials fall back to one
// character at a time without it).
QString PinyinDictionaryPath();
bool PinyinDictionaryLoaded();

// The initials as the program computed them before phrases: each character's most common reading
// from ICU alone. Only used to tell a computed code from one typed by hand when upgrading a database.
QString CharPinyinInitials(const QString& text);

// The initials as the program computed them first: one letter for each first-level GB2312
// character by its place in GBK, "?" for what GBK cannot hold, any other character unchanged.
// Only used to tell a computed code from one typed by hand when upgrading a database.
QString GbkPinyinInitials(const QString& text);
