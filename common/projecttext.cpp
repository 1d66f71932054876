#include "projecttext.h"

ProjectText::ProjectText(QStringView text)
{
    setText(text);
}

void ProjectText::setText(QStringView text)
{
    m_lines.clear();
    qsizetype start = 0;
    const qsizetype size = text.size();
    const char16_t *chars = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        // Almost every character is above CR: one comparison lets it pass.
        if (c > u'\r' || (c != u'\r' && c != u'\n'))
            continue;
        m_lines.append(text.sliced(start, i - start).toString());
        if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    m_lines.append(text.sliced(start).toString());
}

QString ProjectText::text() const
{
    return m_lines.join(QStringLiteral("\r\n"));
}

qsizetype ProjectText::lineCount() const
{
    return m_lines.back().isEmpty() ? m_lines.size() - 1 : m_lines.size();
}

QString ProjectText::line(qsizetype i) const
{
    return i >= 0 && i < m_lines.size() ? m_lines[i] : QString();
}

QStringView ProjectText::lineView(qsizetype i) const
{
    return i >= 0 && i < m_lines.size() ? QStringView(m_lines[i]) : QStringView();
}

void ProjectText::replaceLine(qsizetype i, const QString &text)
{
    if (i >= 0 && i < m_lines.size())
        m_lines[i] = text;
}

void ProjectText::deleteLine(qsizetype i)
{
    deleteLines(i, 1);
}

void ProjectText::deleteLines(qsizetype i, qsizetype count)
{
    if (i < 0 || count <= 0 || i >= m_lines.size())
        return;
    const qsizetype last = m_lines.size() - 1;
    if (i + count > last) {
        // The run reaches the last line, which has no break of its own to lose.
        m_lines[last].clear();
        count = last - i;
    }
    m_lines.remove(i, count);
}

void ProjectText::insertLine(qsizetype i, const QString &text)
{
    if (i >= 0 && i <= m_lines.size())
        m_lines.insert(i, text);
}
