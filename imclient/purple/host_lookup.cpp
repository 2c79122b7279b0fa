/*
 * Resolves host names for the chat library through glib's asynchronous resolver. resolveHost
 * enters a query in a table and starts the lookup; onHostResolved takes it out and hands the
 * library a host list or an error text, unless destroyHostQuery removed it first. The table has no
 * lock, so these functions must all run on one thread.
 */
#include "purple/host_lookup.h"

#include <map>

#include <gio/gio.h>
#include <purple.h>

namespace {

struct HostLookup {
    PurpleDnsQueryResolvedCallback resolved;
    PurpleDnsQueryFailedCallback failed;
    // The table entry owns one reference, dropped by whichever function removes the entry.
    GCancellable* cancellable;
};

// The lookups in flight by the library's query. A query leaves the table
// when its answer is handed on or when the library destroys it, so an
// answer that arrives after that (cancelled or not) touches nothing.
std::map<PurpleDnsQueryData*, HostLookup>& lookupsInFlight() {
    static std::map<PurpleDnsQueryData*, HostLookup> table;
    return table;
}

// The library's host list: pairs of an address length and a g_malloc'd
// socket address, which the library frees.
GSList* hostList(GList* addresses, unsigned short port) {
    // The list is flat: two usable addresses give four nodes, in the order size, address, size,
    // address. An address that cannot be converted is left out as a whole pair, which keeps the
    // order intact.
    GSList* hosts = nullptr;
    for (GList* a = addresses; a != nullptr; a = a->next) {
        GSocketAddress* socket = g_inet_socket_address_new(G_INET_ADDRESS(a->data), port);
        const gssize size = g_socket_address_get_native_size(socket);
        gpointer native = size > 0 ? g_malloc0(static_cast<gsize>(size)) : nullptr;
        if (native != nullptr && g_socket_address_to_native(socket, native, static_cast<gsize>(size), nullptr)) {
            hosts = g_slist_append(hosts, GSIZE_TO_POINTER(static_cast<gsize>(size)));
            hosts = g_slist_append(hosts, native);
        } else {
            g_free(native);
        }
        g_object_unref(socket);
    }
    return hosts;
}

void onHostResolved(GObject* source, GAsyncResult* result, gpointer data) {
    auto* query = static_cast<PurpleDnsQueryData*>(data);
    GError* error = nullptr;
    // Finishing comes before the table check because the result or error must be collected and
    // freed even when the query is gone.
    GList* addresses = g_resolver_lookup_by_name_finish(G_RESOLVER(source), result, &error);
    auto it = lookupsInFlight().find(query);
    if (it == lookupsInFlight().end()) {  // destroyed meanwhile
        if (addresses) g_resolver_free_addresses(addresses);
        if (error) g_error_free(error);
        return;
    }
    // The entry is copied and erased before a callback runs, because the library may destroy the
    // query from there. destroyHostQuery then finds nothing and does not drop the cancellable a
    // second time.
    const HostLookup lookup = it->second;
    lookupsInFlight().erase(it);
    g_object_unref(lookup.cancellable);
    GSList* hosts = addresses ? hostList(addresses, purple_dnsquery_get_port(query)) : nullptr;
    if (addresses) g_resolver_free_addresses(addresses);
    // A lookup that succeeded but gave no convertible address also ends in `failed`, with the text
    // "no address".
    if (hosts != nullptr) {
        lookup.resolved(query, hosts);
    } else {
        char* host = purple_dnsquery_get_host(query);
        gchar* message = g_strdup_printf("Error resolving %s:\n%s", host ? host : "",
                                         error ? error->message : "no address");
        lookup.failed(query, message);
        g_free(message);
    }
    if (error) g_error_free(error);
}

gboolean resolveHost(PurpleDnsQueryData* query, PurpleDnsQueryResolvedCallback resolved,
                     PurpleDnsQueryFailedCallback failed) {
    char* host = purple_dnsquery_get_host(query);
    // FALSE tells the library that this lookup was not taken over.
    if (host == nullptr || *host == '\0') return FALSE;
    GCancellable* cancellable = g_cancellable_new();
    lookupsInFlight()[query] = HostLookup{resolved, failed, cancellable};
    GResolver* resolver = g_resolver_get_default();
    g_resolver_lookup_by_name_async(resolver, host, cancellable, onHostResolved, query);
    // The default resolver comes with a reference of its own, returned here; the pending lookup
    // keeps the resolver alive.
    g_object_unref(resolver);
    return TRUE;
}

void destroyHostQuery(PurpleDnsQueryData* query) {
    auto it = lookupsInFlight().find(query);
    if (it == lookupsInFlight().end()) return;
    g_cancellable_cancel(it->second.cancellable);
    g_object_unref(it->second.cancellable);
    lookupsInFlight().erase(it);
}

PurpleDnsQueryUiOps hostLookupOps = {resolveHost, destroyHostQuery, nullptr, nullptr, nullptr, nullptr};

}  // namespace

void InstallHostLookup() { purple_dnsquery_set_ui_ops(&hostLookupOps); }
