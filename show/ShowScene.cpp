#include "ShowScene.h"

QString toText(Page page)
{
    return page == Page::show ? QStringLiteral("show") : QStringLiteral("editor");
}

std::optional<Page> pageFromText(const QString &text)
{
    if (text == u"editor")
        return Page::editor;
    if (text == u"show")
        return Page::show;
    return std::nullopt;
}

ShowScene::ShowScene(const QString &name, const QString &icon, int color,
                     std::optional<quint16> program, const QMap<int, quint16> &aux,
                     SceneTransition transition, const QUuid &id)
    : id(id), name(name), icon(icon), color(color), program(program), aux(aux),
      transition(transition)
{
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}
