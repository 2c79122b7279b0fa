#pragma once
// CFavoriteFormulaMgr: the user's short list of favourite formula names,
// kept in "favorite.fal" (GBK text, names separated by white space). It does
// not check that a name belongs to a formula of the tree. Used on the
// user-interface thread only; no lock.

#include <cstddef>
#include <list>
#include <string>

class CFavoriteFormulaMgr {
public:
    static constexpr size_t kMaxFavorites = 8;

    CFavoriteFormulaMgr() = default;
    CFavoriteFormulaMgr(const CFavoriteFormulaMgr&) = default;
    CFavoriteFormulaMgr& operator=(const CFavoriteFormulaMgr&) = default;
    virtual ~CFavoriteFormulaMgr() = default;

    static CFavoriteFormulaMgr& instance();

    // Appends the file's names (the list is not cleared); an empty result
    // takes the default list.
    void load(const std::wstring& path);
    // One name per line, each ended by CR LF; written through a temporary file.
    void save(const std::wstring& path) const;
    // Puts the name first; false when it is listed already or the list is full.
    bool favorite(const std::wstring& name);
    void unfavorite(const std::wstring& name);
    bool is_favorite(const std::wstring& name) const;
    const std::list<std::wstring>& get_favorite_list() const { return m_list; }
    void replace_favorite_list(const std::list<std::wstring>& names) { m_list = names; }

private:
    std::list<std::wstring> m_list;
};
