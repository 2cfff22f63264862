// An unordered collection of key/value pairs with unique keys, searched linearly.
#ifndef TESSDB_D_DICTIONARY_H
#define TESSDB_D_DICTIONARY_H

#include <cstring>

#include "d_Collection.h"

template <class K, class V> class d_Dictionary : public d_Collection<d_Association<K, V>> {
public:
    typedef d_Association<K, V> Pair;

    d_Dictionary() : d_Collection<Pair>(d_Collection<Pair>::dBlockSize) {}
    ~d_Dictionary() {}

    bool allows_duplicates() const override { return false; }
    bool is_ordered() const override { return false; }

    // Whether the key is bound; position is left on its pair (or at the end of the walk).
    bool contains_key(const K &key);
    // The value bound to the key; d_Error 1005 when it is not bound.
    V lookup(const K &key);
    // Binds the key to the value, replacing the value of a key already bound; 3300 when there is no
    // memory for the pair.
    void bind(const K &key, const V &value);
    // Removes the key's pair; nothing happens for a key that is not bound.
    void unbind(const K &key);

    d_Iterator<Pair> position;

private:
    friend class oNameStore;
    // Appends the pair, or gives the pair at position the value: 3300 when there is no memory for
    // the pair. The caller knows whether the key is bound.
    void store(const K &key, const V &value, bool replacing);
    static bool sameKey(const d_String &a, const d_String &b) { return std::strcmp(a.c_str(), b.c_str()) == 0; }
    template <class Other> static bool sameKey(const Other &a, const Other &b) { return a == b; }
};

template <class K, class V> bool d_Dictionary<K, V>::contains_key(const K &key)
{
    position = this->create_iterator();
    while (position.not_done()) {
        // The key is compared where the block holds it, as a copy of the pair would have it (past the
        // block's count, the default pair's key): a copy could find no memory for its text.
        oCollBlock<Pair> *block = position.block.cachedObject;
        if (position.index < block->getCount() ? sameKey(block->values.at(position.index).key, key)
                                                : sameKey(Pair().key, key))
            return true;
        position.advance(false);
    }
    return false;
}

template <class K, class V> V d_Dictionary<K, V>::lookup(const K &key)
{
    if (!contains_key(key))
        throw d_Error(1005);
    return (*position).value;
}

template <class K, class V> void d_Dictionary<K, V>::bind(const K &key, const V &value)
{
    store(key, value, contains_key(key));
}

template <class K, class V> void d_Dictionary<K, V>::store(const K &key, const V &value, bool replacing)
{
    oDomain *domain = this->database ? oObjectManager::domainOfStorage(this->oid.storageId) : nullptr;
    // 3300 when there is no memory for the key's text, before the pair owns anything.
    Pair pair(key, value, nullptr, nullptr);
    try {
        pair.keyDynaObject = new oDynaObject(typeid(K).name(), domain);
        pair.valueDynaObject = new oDynaObject(typeid(V).name(), domain);
        // The stored pair takes over the new descriptors; the key text is copied.
        if (replacing)
            position.replace_element(pair);
        else
            this->insert_element(pair);
    } catch (...) {
        pair.releaseDescriptors();
        throw;
    }
}

template <class K, class V> void d_Dictionary<K, V>::unbind(const K &key)
{
    if (contains_key(key))
        position.remove_element();
}

#endif
