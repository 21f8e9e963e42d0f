// Vectors whose registered iterators stay on the same element while elements are inserted or
// removed during a walk: listener lists, child sets and registries are walked this way while
// listeners add and remove entries.
#pragma once

#include "core/KZLog.h"
#include "core/KZRefCounted.h"

#include <algorithm>
#include <boost/intrusive_ptr.hpp>
#include <vector>

template <class T> class KZVector;

template <class T> class KZVectorIterator : public KZRefCounted {
public:
    explicit KZVectorIterator(KZVector<T>* vector) : m_vector(vector) {}
    ~KZVectorIterator() override {
        if (m_vector) {
            m_vector->unregisterIterator(this);
        }
    }

    // The walk reads the element count again before each step.
    bool valid() const {
        return m_vector && position >= 0 && position < static_cast<int>(m_vector->size());
    }
    T& get() const { return (*m_vector)[position]; }
    void next() { ++position; }

    KZVector<T>* vector() const { return m_vector; }

    int position = 0;

private:
    friend class KZVector<T>;
    KZVector<T>* m_vector;
};

template <class T> class KZVector {
public:
    using Iterator = KZVectorIterator<T>;
    using IteratorPtr = boost::intrusive_ptr<Iterator>;

    KZVector() = default;
    KZVector(const KZVector& other) : m_elements(other.m_elements) {}
    KZVector& operator=(const KZVector& other) {
        if (this != &other) {
            clear();
            m_elements = other.m_elements;
        }
        return *this;
    }
    virtual ~KZVector() {
        for (Iterator* it : m_iterators) {
            it->m_vector = nullptr;
        }
    }

    // A counted iterator at position 0, registered with this vector.
    IteratorPtr newIterator() {
        IteratorPtr it(new Iterator(this));
        m_iterators.push_back(it.get());
        return it;
    }

    // An iterator registered for the life of the caller's scope, kept on its stack: the walks
    // of every event raise and entity update would otherwise allocate one each.
    class ScopedIterator : public Iterator {
    public:
        explicit ScopedIterator(KZVector& vector) : Iterator(&vector) {
            vector.m_iterators.push_back(this);
        }
    };

    // Inserts before the element at index (index == size appends).
    virtual void insertAt(int index, const T& value) { insertRaw(index, value); }

    // Removes the first element equal to the value.
    virtual bool remove(const T& value) {
        auto found = std::find(m_elements.begin(), m_elements.end(), value);
        if (found == m_elements.end()) {
            return false;
        }
        removeAt(static_cast<int>(found - m_elements.begin()));
        return true;
    }

    void removeAt(int index) {
        m_elements.erase(m_elements.begin() + index);
        for (Iterator* it : m_iterators) {
            if (it->position >= index) {
                --it->position;
            }
        }
    }

    // Appending needs no iterator adjustment.
    void push_back(const T& value) { m_elements.push_back(value); }

    void clear() {
        while (!m_elements.empty()) {
            removeAt(static_cast<int>(m_elements.size()) - 1);
        }
    }

    size_t size() const { return m_elements.size(); }
    bool empty() const { return m_elements.empty(); }
    T& operator[](size_t i) { return m_elements[i]; }
    const T& operator[](size_t i) const { return m_elements[i]; }
    const std::vector<T>& elements() const { return m_elements; }
    typename std::vector<T>::const_iterator begin() const { return m_elements.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_elements.end(); }

protected:
    void insertRaw(int index, const T& value) {
        m_elements.insert(m_elements.begin() + index, value);
        for (Iterator* it : m_iterators) {
            if (it->position >= index) {
                ++it->position;
            }
        }
    }

    std::vector<T> m_elements;

private:
    friend class KZVectorIterator<T>;
    void unregisterIterator(Iterator* it) {
        // Walks nest, so the one ending is nearly always the last registered.
        if (!m_iterators.empty() && m_iterators.back() == it) {
            m_iterators.pop_back();
            return;
        }
        m_iterators.erase(std::remove(m_iterators.begin(), m_iterators.end(), it),
                          m_iterators.end());
    }

    std::vector<Iterator*> m_iterators;
};

// A KZVector kept in ascending order of Compare.
template <class T, class Compare = std::less<T>> class KZVecSet : public KZVector<T> {
public:
    void insertAt(int, const T&) override { KZLOG_ERROR("do not use insertAt on KZVecSets!"); }

    bool contains(const T& value) const {
        return std::binary_search(this->m_elements.begin(), this->m_elements.end(), value,
                                  m_compare);
    }

    void insert(const T& value) {
        if (contains(value)) {
            return;
        }
        auto pos =
            std::upper_bound(this->m_elements.begin(), this->m_elements.end(), value, m_compare);
        this->insertRaw(static_cast<int>(pos - this->m_elements.begin()), value);
    }

    // Finds the value by its ordering key; an element whose key changed is not found.
    bool remove(const T& value) override {
        auto pos =
            std::lower_bound(this->m_elements.begin(), this->m_elements.end(), value, m_compare);
        if (pos == this->m_elements.end() || !(*pos == value)) {
            return false;
        }
        this->removeAt(static_cast<int>(pos - this->m_elements.begin()));
        return true;
    }

private:
    Compare m_compare;
};
