#pragma once
// Services the application hands to scripts (settings store, device, analytics ...),
// looked up by type. The engine knows nothing of what they are.

#include <map>
#include <stdexcept>
#include <string>
#include <typeindex>

namespace engine {

class Services {
public:
    template <class T>
    void set(T* service) {
        if (service)
            map_[std::type_index(typeid(T))] = service;
        else
            map_.erase(std::type_index(typeid(T)));
    }
    template <class T>
    T* find() const {
        auto it = map_.find(std::type_index(typeid(T)));
        return it == map_.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T>
    T& get() const {
        if (T* s = find<T>()) return *s;
        throw std::logic_error(std::string("service not provided: ") + typeid(T).name());
    }

private:
    std::map<std::type_index, void*> map_;
};

}  // namespace engine
