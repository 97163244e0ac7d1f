<?xml version="1.0" encoding="UTF-8"?>
<pl:Playlist xmlns:pl="http://www.dvdforum.org/2005/HDDVDVideo/Playlist">
 <pl:TitleSet timeBase="60fps" tickBase="24fps">
  <pl:FirstPlayTitle titleDuration="00:00:10:00">
   <pl:PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/LOGO.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:10:00"><pl:Video track="1"/></pl:PrimaryAudioVideoClip>
  </pl:FirstPlayTitle>
  <pl:Title titleNumber="1" id="Film" displayName="The Long Harbour" titleDuration="01:25:10:30">
   <!-- <pl:PrimaryAudioVideoClip src="OLD.MAP"> -->
   <pl:PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/HARBOUR_A.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:40:00:12">
    <pl:Video track="1"/>
    <pl:Audio track="1" streamNumber="1" description="English 5.1"/>
    <pl:Audio track="2" streamNumber="3" description="Commentary"/>
    <pl:Subtitle track="1" streamNumber="1"/>
   </pl:PrimaryAudioVideoClip>
   <pl:PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/HARBOUR_B.MAP" titleTimeBegin="00:40:00:12" titleTimeEnd="01:25:10:30" clipTimeBegin="00:00:01:00" seamless="true">
    <pl:Video track="1" angleNumber="2"/>
    <pl:Audio track="1" streamNumber="3"/>
   </pl:PrimaryAudioVideoClip>
   <pl:SecondaryAudioVideoClip src="http://x/Y.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:01:00"><pl:SubVideo/></pl:SecondaryAudioVideoClip>
   <pl:ChapterList><pl:Chapter titleTimeBegin="00:00:00:00" displayName="A"/><pl:Chapter titleTimeBegin="00:41:07:59"/></pl:ChapterList>
   <pl:TrackNavigationList><pl:AudioTrack track="1" langcode="en:01"/><pl:SubtitleTrack track="1" langcode="fr:09" forced="true"/></pl:TrackNavigationList>
  </pl:Title>
  <pl:Title titleNumber="2" titleDuration="bad"><pl:ApplicationSegment src="M.XMF"><x/></pl:ApplicationSegment></pl:Title>
 </pl:TitleSet>
</pl:Playlist>
