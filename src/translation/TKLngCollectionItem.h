#pragma once
// An item of a language-definition collection; it can be switched off (Activo) without
// being removed. Items are created and owned by their collection.
#include <QString>

class TKLngOwnedCollection;

class TKLngCollectionItem {
public:
    explicit TKLngCollectionItem(TKLngOwnedCollection* collection);
    virtual ~TKLngCollectionItem();
    TKLngCollectionItem(const TKLngCollectionItem&) = delete;
    TKLngCollectionItem& operator=(const TKLngCollectionItem&) = delete;

    bool activo() const { return m_activo; }
    void setActivo(bool activo) { m_activo = activo; }

    TKLngOwnedCollection* collection() const { return m_collection; }
    // Position in the collection.
    int index() const;
    // The name shown by editors of the collection.
    virtual QString displayName() const;
    // Copies the settings of another item.
    virtual void assign(const TKLngCollectionItem& source);

private:
    TKLngOwnedCollection* m_collection;
    bool m_activo = true;
};
