// The process-wide objects that must outlive exit handlers and threads still running at exit.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace QvPlatform {

// Chooses NoDestructor's constructor that runs a set-up on the new object.
struct CSetUpTag
{};
inline constexpr CSetUpTag kSetUp{};

// An object built in place on first use and never destroyed; declare it as a function-local
// static, whose first use the language serialises.
template <class T>
class NoDestructor
{
public:
    template <class... TArgs>
    requires std::is_constructible_v<T, TArgs...>
    explicit NoDestructor(TArgs&&... args)
    {
        ::new (static_cast<void*>(m_storage)) T(std::forward<TArgs>(args)...);
    }
    // The same, then setUp(T*) once before anyone else sees the object.
    template <class TSetUp, class... TArgs>
    NoDestructor(CSetUpTag, TSetUp&& setUp, TArgs&&... args)
        : NoDestructor(std::forward<TArgs>(args)...)
    {
        setUp(get());
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;
    ~NoDestructor() = default;

    [[nodiscard]] T* get() { return std::launder(reinterpret_cast<T*>(m_storage)); }
    [[nodiscard]] const T* get() const
    {
        return std::launder(reinterpret_cast<const T*>(m_storage));
    }
    T& operator*() { return *get(); }
    const T& operator*() const { return *get(); }
    T* operator->() { return get(); }
    const T* operator->() const { return get(); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

} // namespace QvPlatform

// The driver code above the layer builds its process-wide objects the same way.
namespace Qvpf {

using QvPlatform::kSetUp;
using QvPlatform::NoDestructor;

} // namespace Qvpf
