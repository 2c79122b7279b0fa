// Pages of the room show no menu of their own on a right click.
document.addEventListener('contextmenu', function (e) { e.preventDefault(); });
