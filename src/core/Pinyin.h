#pragma once

#include <QString>

// Pinyin initials of Chinese text: every Han character becomes the upper-case first letter of its
// reading (the most common one of a polyphonic character), taken from ICU's Han-Latin
// transliteration; every other character stays as it is, Latin letters in their own case.
QString PinyinInitials(const QString& text);

// The initials as the program computed them before: one letter for each first-level GB2312
// character by its place in GBK, "?" for what GBK cannot hold, any other character unchanged.
// Only used to tell a computed code from one typed by hand when upgrading a database.
QString GbkPinyinInitials(const QString& text);
