#pragma once

// One section of the source palette, or the whole catalogue, as a list model: a row per
// source with the name and symbol the program shows for it now. Names follow the
// switcher, the known sources and the operator's own names: an edit signals the rows
// it changed, a new catalogue resets the list.

#include "AppModel.h"
#include "Binding.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

struct ATEMSource;

class SourceListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(Section section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Section {
        Catalog,        // every catalogue source
        ProgramAllowed, // catalogue sources that can go on program (ids below 7000)
        Inputs,         // 1 … 999
        Outputs,        // 10010, 10011, 9001 in this order
        MediaPlayers,   // 3000 … 3999
        Further,        // everything else
    };
    Q_ENUM(Section)

    enum Role {
        SourceIdRole = Qt::UserRole + 1, // "sourceId"
        NameRole,                        // "name": the display name
        LongNameRole,                    // "longName": as the catalogue holds it
        IconRole,                        // "icon"
        OwnNameRole,                     // "hasOwnName": the operator named it
        MediaPlayerRole,                 // "mediaPlayer": media-player index of the source
        StillRole,                       // "stillLabel": "Bild N" for a media player that reports its still, else ""
    };

    explicit SourceListModel(QObject *parent = nullptr);
    AppModel *model() const { return m_model; }
    void setModel(AppModel *model);
    Section section() const { return m_section; }
    void setSection(Section section);
    int count() const { return int(m_ids.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static bool inSection(Section section, quint16 id);
    // The members of a section, from a catalogue sorted by id.
    static QList<quint16> members(Section section, const QList<ATEMSource> &catalog);

signals:
    void modelChanged();
    void sectionChanged();
    void countChanged();

private:
    struct Row
    {
        QString name;
        QString longName;
        QString icon;
        bool ownName = false;
        QString still;
        friend bool operator==(const Row &, const Row &) = default;
    };
    Row rowFor(quint16 id, const QString &longName) const;
    void rebuild();

    Binding<AppModel> m_model;
    Section m_section = Catalog;
    QList<quint16> m_ids;
    QList<Row> m_rows;
};
