-- The live rooms of the experts, loaded on the "conference." component:
--  * every user named in the option "talvor_experts" has a room of his
--    user name, made persistent and public when the server starts, with
--    him as owner: an audience member who joins it enters a room that
--    exists (no status 201), and only a room nobody made is created by a
--    join;
--  * room messages carry our element <live xmlns="urn:xmpp:talvor:live"
--    type="..."/>; the room keeps them in its history, which it replays
--    with XEP-0203 delay stamps to those who join later;
--  * the expert's kinds ("live", "answer", "share-list", "formula") are
--    accepted from moderators only (the owner and those he made operators);
--    anyone in the room may send "chat" and "question".
local st = require "util.stanza";
local jid_util = require "util.jid";

local xmlns_live = "urn:xmpp:talvor:live";
local expert_kinds = { ["live"] = true, ["answer"] = true, ["share-list"] = true, ["formula"] = true };

local mod_muc = module:depends("muc");
local user_host = module:get_option_string("talvor_live_user_host", (module.host:gsub("^conference%.", "")));

local function ensure_expert_rooms()
	for expert in module:get_option_set("talvor_experts", {}) do
		local room_jid = jid_util.join(expert, module.host);
		local room = mod_muc.get_room_from_jid(room_jid);
		if not room then
			room = mod_muc.create_room(room_jid);
		end
		if room then
			room:set_persistent(true);
			room:set_public(true);
			room:set_affiliation(true, jid_util.join(expert, user_host), "owner");
			room:save(true);
		else
			module:log("error", "Could not create the live room %s", room_jid);
		end
	end
end

if prosody.start_time then
	ensure_expert_rooms();
else
	module:hook_global("server-started", ensure_expert_rooms);
end

module:hook("muc-occupant-groupchat", function (event)
	local live = event.stanza:get_child("live", xmlns_live);
	if not live then return; end
	local kind = live.attr.type or "";
	if not expert_kinds[kind] then return; end
	local occupant = event.occupant;
	if occupant and occupant.role == "moderator" then return; end
	event.origin.send(st.error_reply(event.stanza, "auth", "forbidden", "Only the room's expert may send this"));
	return true;
end, 40);

-- Once a room has been saved, the component lists public rooms from its
-- cache of saved rooms only; rooms made by a join were never saved, so each
-- is saved (which only fills that cache for a room that is not persistent)
-- when someone enters it, and stays listed.
module:hook("muc-occupant-joined", function (event)
	if event.room.save then
		event.room:save();
	end
end, -10);
