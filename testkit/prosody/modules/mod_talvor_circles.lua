-- Circles: groups of users around an expert, answered on the host with
-- IQs of the namespace "urn:xmpp:talvor:circle". Every operation is checked
-- here, whatever the client checked before sending: only experts (the
-- host's option "talvor_experts") create circles, at most three each;
-- names are non-empty, lower case and free of the characters a room node
-- or the circle chat's name refuses; only the owner modifies, agrees,
-- denies, kicks and dissolves.
--
-- A circle's chat is a persistent members-only room of the conference
-- component whose node is "circle|owner user|owner host|circle name"; its
-- owner is the circle's owner and every member is a room member.
--
-- Requests (iq to the host; the child element names the operation):
--   set <create name description/>        set <modify owner name description/>
--   get <list/>  (all circles)             get <mine/>  (the user's, with role)
--   get <info owner name/>                 get <count owner name/>
--   get <members owner name/>  (online="1" for signed-on members)
--   set <join owner name/>    (routed to the owner as an event)
--   set <agree name requester/>  set <deny name requester/>
--   set <kick name member/>  set <quit owner name/>  set <dissolve name/>
-- Events (headline messages from the host with <event kind=...>):
--   subscribe, agreed, denied, kicked, dissolved, changed, member-added,
--   member-removed, presence (online="1"/"0").
--
-- Circles as roster groups: the roster a signed-on user fetches also puts
-- the fellow members of each circle of his (the owner and the members but
-- himself) in a group named "circle name$owner jid", beside any group the
-- contact has already; a fellow member who is no contact comes as an item
-- without subscription. Only the answer is changed, never the stored
-- roster, and only at fetch time: a circle joined later shows at the next
-- sign-on.
local st = require "util.stanza";
local filters = require "util.filters";
local jid_split = require "util.jid".split;
local jid_prep = require "util.jid".prep;

local xmlns_circle = "urn:xmpp:talvor:circle";
local max_owned = 3;
local member_limit = 200;
local host = module.host;
local muc_host = module:get_option_string("talvor_circle_muc", "conference." .. host);
local store = module:open_store("talvor_circles");

module:add_feature(xmlns_circle);

-- All circles, keyed by owner bare JID .. "/" .. name.
local circles = store:get("circles") or {};
local function save() store:set("circles", circles); end

local function key_of(owner, name) return owner .. "/" .. name; end

local function bad_name(name)
	if name == nil or name == "" then return "empty name"; end
	if name ~= name:lower() then return "capital letters"; end
	if name:find("[|\"&'/:<>@%$%*%?%s]") then return "illegal character"; end
	if not jid_prep(name .. "@x") then return "not a valid name"; end
	return nil;
end

local function room_jid(owner, name)
	local user, server = jid_split(owner);
	return "circle|" .. user .. "|" .. server .. "|" .. name .. "@" .. muc_host;
end

local function muc()
	local h = prosody.hosts[muc_host];
	return h and h.modules.muc;
end

local function is_online(bare)
	local user, server = jid_split(bare);
	local h = prosody.hosts[server];
	local s = h and user and h.sessions[user];
	return s ~= nil and next(s.sessions) ~= nil;
end

local function send_event(to, attrs)
	attrs.xmlns = xmlns_circle;
	module:send(st.message({ from = host, to = to, type = "headline" }):tag("event", attrs));
end

local function each_member_and_owner(c, fn)
	fn(c.owner);
	for m in pairs(c.members) do fn(m); end
end

local function circle_attrs(c, role)
	return { name = c.name, owner = c.owner, description = c.description or "", role = role,
		key = key_of(jid_split(c.owner), c.name) };
end

local function err(origin, stanza, condition, text)
	origin.send(st.error_reply(stanza, "cancel", condition, text));
	return true;
end

local function find(owner, name)
	if owner == nil or name == nil then return nil; end
	return circles[key_of(owner, name)];
end

local function set_room_affiliation(c, member, affiliation)
	local m = muc();
	local room = m and m.get_room_from_jid(room_jid(c.owner, c.name));
	if room then room:set_affiliation(true, member, affiliation); end
end

local handlers = {};

function handlers.create(origin, stanza, q, me)
	local experts = module:get_option_set("talvor_experts", {});
	if not experts:contains(origin.username) then
		return err(origin, stanza, "not-allowed", "only experts create circles");
	end
	local name = q.attr.name;
	local why = bad_name(name);
	if why then return err(origin, stanza, "bad-request", why); end
	if find(me, name) then return err(origin, stanza, "conflict", "circle exists"); end
	local owned = 0;
	for _, c in pairs(circles) do if c.owner == me then owned = owned + 1; end end
	if owned >= max_owned then return err(origin, stanza, "policy-violation", "at most three circles"); end
	local m = muc();
	if m then
		local jid = room_jid(me, name);
		local room = m.get_room_from_jid(jid) or m.create_room(jid);
		if not room then return err(origin, stanza, "bad-request", "not a valid name"); end
		room:set_persistent(true);
		room:set_members_only(true);
		room:set_public(false);
		room:set_name(name);
		room:set_affiliation(true, me, "owner");
		room:save(true);
	end
	circles[key_of(me, name)] = { owner = me, name = name, description = q.attr.description or "", members = {} };
	save();
	origin.send(st.reply(stanza):tag("create", { xmlns = xmlns_circle, name = name }));
	return true;
end

function handlers.list(origin, stanza)
	local reply = st.reply(stanza):tag("list", { xmlns = xmlns_circle });
	for _, c in pairs(circles) do reply:tag("circle", circle_attrs(c)):up(); end
	origin.send(reply);
	return true;
end

function handlers.mine(origin, stanza, q, me)
	local reply = st.reply(stanza):tag("mine", { xmlns = xmlns_circle });
	for _, c in pairs(circles) do
		if c.owner == me then
			reply:tag("circle", circle_attrs(c, "owner")):up();
		elseif c.members[me] then
			reply:tag("circle", circle_attrs(c, "member")):up();
		end
	end
	origin.send(reply);
	return true;
end

local function with_circle(fn)
	return function (origin, stanza, q, me)
		local c = find(q.attr.owner or me, q.attr.name);
		if not c then return err(origin, stanza, "item-not-found", "no such circle"); end
		return fn(origin, stanza, q, me, c);
	end
end

local function owner_only(fn)
	return with_circle(function (origin, stanza, q, me, c)
		if c.owner ~= me then return err(origin, stanza, "forbidden", "only the owner may do this"); end
		return fn(origin, stanza, q, me, c);
	end);
end

handlers.info = with_circle(function (origin, stanza, q, me, c)
	origin.send(st.reply(stanza):tag("info", { xmlns = xmlns_circle }):tag("circle", circle_attrs(c)));
	return true;
end);

local function member_count(c)
	local n = 1;
	for _ in pairs(c.members) do n = n + 1; end
	return n;
end

handlers.count = with_circle(function (origin, stanza, q, me, c)
	origin.send(st.reply(stanza):tag("count", { xmlns = xmlns_circle, value = tostring(member_count(c)) }));
	return true;
end);

handlers.members = with_circle(function (origin, stanza, q, me, c)
	if c.owner ~= me and not c.members[me] then
		return err(origin, stanza, "forbidden", "members only");
	end
	local reply = st.reply(stanza):tag("members", { xmlns = xmlns_circle, owner = c.owner, name = c.name });
	each_member_and_owner(c, function (m)
		reply:tag("member", { jid = m, online = is_online(m) and "1" or "0" }):up();
	end);
	origin.send(reply);
	return true;
end);

handlers.modify = owner_only(function (origin, stanza, q, me, c)
	c.description = q.attr.description or "";
	save();
	origin.send(st.reply(stanza));
	each_member_and_owner(c, function (m)
		send_event(m, { kind = "changed", owner = c.owner, name = c.name, description = c.description });
	end);
	return true;
end);

handlers.join = with_circle(function (origin, stanza, q, me, c)
	if c.owner == me or c.members[me] then return err(origin, stanza, "conflict", "already in the circle"); end
	if member_count(c) >= member_limit then return err(origin, stanza, "resource-constraint", "circle full"); end
	c.requests = c.requests or {};
	c.requests[me] = true;
	save();
	origin.send(st.reply(stanza));
	send_event(c.owner, { kind = "subscribe", owner = c.owner, name = c.name, requester = me });
	return true;
end);

local function pending_request(origin, stanza, q, c)
	local requester = q.attr.requester and jid_prep(q.attr.requester);
	if not requester or not (c.requests and c.requests[requester]) then
		err(origin, stanza, "item-not-found", "no such request");
		return nil;
	end
	c.requests[requester] = nil;
	return requester;
end

handlers.agree = owner_only(function (origin, stanza, q, me, c)
	local requester = pending_request(origin, stanza, q, c);
	if not requester then return true; end
	if member_count(c) >= member_limit then return err(origin, stanza, "resource-constraint", "circle full"); end
	c.members[requester] = true;
	save();
	set_room_affiliation(c, requester, "member");
	origin.send(st.reply(stanza));
	each_member_and_owner(c, function (m)
		send_event(m, { kind = m == requester and "agreed" or "member-added", owner = c.owner, name = c.name,
			member = requester, description = c.description });
	end);
	return true;
end);

handlers.deny = owner_only(function (origin, stanza, q, me, c)
	local requester = pending_request(origin, stanza, q, c);
	if not requester then return true; end
	save();
	origin.send(st.reply(stanza));
	send_event(requester, { kind = "denied", owner = c.owner, name = c.name });
	return true;
end);

local function remove_member(c, member, kind)
	c.members[member] = nil;
	save();
	set_room_affiliation(c, member, "none");
	send_event(member, { kind = kind, owner = c.owner, name = c.name, member = member });
	each_member_and_owner(c, function (m)
		send_event(m, { kind = "member-removed", owner = c.owner, name = c.name, member = member });
	end);
end

handlers.kick = owner_only(function (origin, stanza, q, me, c)
	local member = q.attr.member and jid_prep(q.attr.member);
	if not member or not c.members[member] then return err(origin, stanza, "item-not-found", "no such member"); end
	origin.send(st.reply(stanza));
	remove_member(c, member, "kicked");
	return true;
end);

handlers.quit = with_circle(function (origin, stanza, q, me, c)
	if not c.members[me] then return err(origin, stanza, "item-not-found", "not a member"); end
	origin.send(st.reply(stanza));
	remove_member(c, me, "quit");
	return true;
end);

handlers.dissolve = owner_only(function (origin, stanza, q, me, c)
	circles[key_of(c.owner, c.name)] = nil;
	save();
	local m = muc();
	local room = m and m.get_room_from_jid(room_jid(c.owner, c.name));
	if room then room:destroy(nil, "circle dissolved"); end
	origin.send(st.reply(stanza));
	each_member_and_owner(c, function (member)
		send_event(member, { kind = "dissolved", owner = c.owner, name = c.name });
	end);
	return true;
end);

local gets = { list = true, mine = true, info = true, count = true, members = true };

for op, handler in pairs(handlers) do
	local kind = gets[op] and "get" or "set";
	module:hook("iq-" .. kind .. "/host/" .. xmlns_circle .. ":" .. op, function (event)
		local origin, stanza = event.origin, event.stanza;
		if not origin.username then return err(origin, stanza, "not-authorized", "sign in first"); end
		local me = origin.username .. "@" .. origin.host;
		local q = stanza.tags[1];
		if q.attr.owner then q.attr.owner = jid_prep(q.attr.owner); end
		return handler(origin, stanza, q, me);
	end);
end

-- Fellow members learn when a member signs on or off.
local function tell_presence(session, online)
	if not session.username then return; end
	local me = session.username .. "@" .. session.host;
	for _, c in pairs(circles) do
		if c.owner == me or c.members[me] then
			each_member_and_owner(c, function (m)
				if m ~= me then
					send_event(m, { kind = "presence", owner = c.owner, name = c.name, member = me,
						online = online and "1" or "0" });
				end
			end);
		end
	end
end

-- Fellow members of the user's circles: member JID -> list of group names.
local function circle_groups_of(me)
	local groups = {};
	-- In the order of the circles' keys, so the groups come the same way each time.
	local keys = {};
	for key in pairs(circles) do table.insert(keys, key); end
	table.sort(keys);
	for _, key in ipairs(keys) do
		local c = circles[key];
		if c.owner == me or c.members[me] then
			local group = c.name .. "$" .. c.owner;
			each_member_and_owner(c, function (m)
				if m ~= me then
					groups[m] = groups[m] or {};
					table.insert(groups[m], group);
				end
			end);
		end
	end
	return groups;
end

local function add_circle_groups(stanza, session)
	if stanza.name ~= "iq" or stanza.attr.type ~= "result" or not session.username then return stanza; end
	local query = stanza:get_child("query", "jabber:iq:roster");
	if not query then return stanza; end
	local groups = circle_groups_of(session.username .. "@" .. session.host);
	for item in query:childtags("item") do
		local names = groups[item.attr.jid];
		if names then
			-- A client that saved the contact back with its circle group
			-- stored that group too: it is not named twice.
			local has = {};
			for group in item:childtags("group") do has[group:get_text()] = true; end
			for _, g in ipairs(names) do
				if not has[g] then item:tag("group"):text(g):up(); end
			end
			groups[item.attr.jid] = nil;
		end
	end
	local members = {};
	for member in pairs(groups) do table.insert(members, member); end
	table.sort(members);
	for _, member in ipairs(members) do
		local item = st.stanza("item", { jid = member, subscription = "none" });
		for _, g in ipairs(groups[member]) do item:tag("group"):text(g):up(); end
		query:add_child(item);
	end
	return stanza;
end

module:hook("resource-bind", function (event)
	filters.add_filter(event.session, "stanzas/out", add_circle_groups);
	tell_presence(event.session, true);
end);
module:hook("resource-unbind", function (event)
	local session = event.session;
	local h = prosody.hosts[session.host];
	local user = h and h.sessions[session.username];
	-- Still signed on through another resource: nothing changed.
	if user and next(user.sessions) ~= nil then return; end
	tell_presence(session, false);
end);
